// unpack_bench [benchmark options]
//
// Milliseconds that the Windows program's start-up unpacking takes here, one packed asset at a
// time and all of them (unpack_assets), with the model's 16 MB of counters allocated and
// touched anew each time, as at start-up. In the Windows program under Wine the same work took
// 230 ms when this was written; with the unpacking of the program itself it must leave the
// start-up question within 1 s of the launch (scripts/windows-check.sh prints that time).
#include <benchmark/benchmark.h>

#include "assets/asset_unpacker.h"
#include "assets/packed_assets.h"

namespace {

void unpack_one(benchmark::State& state)
{
    const PackedAsset& asset = *packed_assets[state.range(0)];
    const ModelShape shape =
        asset.row_length == 0 ? stream_shape() : bitmap_shape(asset.row_length);
    for (auto _ : state) {
        unpack_asset(asset.packed, asset.packed_size, shape, asset.unpacked, asset.size);
    }
    state.SetBytesProcessed(state.iterations() * asset.size);
}

void unpack_all(benchmark::State& state)
{
    for (auto _ : state) unpack_assets();
}

}  // namespace

int main(int argc, char** argv)
{
    for (int32_t i = 0; i < packed_asset_count; ++i) {
        benchmark::RegisterBenchmark(packed_assets[i]->name, unpack_one)
            ->Arg(i)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("unpack_assets", unpack_all)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
