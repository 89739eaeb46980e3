// The host side of atlases for the skeletal runtime's tests: page textures
// are counted rather than loaded, and a page without a size line can be given
// one, as a host loading the image would.
#pragma once

#include <string>

struct AtlasHost {
    static int created;
    static int disposed;
    static std::string lastPath;
    // The size a page without a size line takes from its "image".
    static int imageWidth, imageHeight;

    static void Reset() {
        created = disposed = 0;
        lastPath.clear();
        imageWidth = imageHeight = 0;
    }
};
