// Where Direct3D 9 leaves the pixels of a frame open, so that two devices may draw them
// differently: the logo rows whose nearest source row is a tie between two rows of the
// picture, and the sprite quads, whose texels are sampled where pixel centres meet texel
// corners, so that which of the texels meeting there a device samples is up to the precision
// of its texture coordinates.
#pragma once

#include <cstdint>
#include <vector>

class OpenAreas {
public:
    OpenAreas();
    // One flag per pixel of the 800 x 600 frame `number` (1-based, ascending from call to
    // call): true where the result is open.
    std::vector<bool> of_frame(long number);

private:
    long moves_ = 0;  // sprite moves made: frame n draws the sprites after n - 1 moves
};
