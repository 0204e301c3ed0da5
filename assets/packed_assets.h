// The assets that a build stores packed (the Windows program and the web site, whose sizes
// count): each one's packed bytes and where unpack_assets puts the asset itself.
#pragma once

#include <cstdint>

struct PackedAsset {
    const char* name;  // the asset's symbol in assets/assets.h
    const uint8_t* packed;
    int32_t packed_size;
    uint8_t* unpacked;
    int32_t size;
    int32_t row_length;  // the model shape: a bitmap's row length, or 0 for a byte stream
    bool stored;         // the packed bytes are the asset as it is (a stored content stream)
};

extern const PackedAsset* const packed_assets[];
extern const int32_t packed_asset_count;

// Unpacks every packed asset into its storage. A program that stores assets packed calls it
// once at start-up, before it uses any asset (the Windows intro's WinMain does).
void unpack_assets();
// Unpacks one packed asset (a stored one is copied): for a program that uses only that one (the
// web's sound worklet: the tune), and for the content block's stream of small entries.
void unpack_packed_asset(const PackedAsset& asset);
