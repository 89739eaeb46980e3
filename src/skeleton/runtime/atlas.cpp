// The atlas text reader, region lookup and the atlas attachment loader.
// The text is read line by line within its given length (it needs no
// terminating zero and nothing reads past its end); keyed lines come in a
// fixed order and the key before the colon is never looked at. A malformed
// text disposes the whole atlas, page textures included.
#include "skeleton/runtime/atlas.h"

#include <cstdint>
#include <cstring>

#include "core/base/support_output.h"
#include "skeleton/runtime/extension.h"

namespace {

// A piece of the text: [begin, end).
struct Str {
    const char* begin;
    const char* end;
    int Length() const { return static_cast<int>(end - begin); }
};

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// An all-space piece ends with begin equal to end, length 0, which spAtlas_create treats as a
// blank line.
void Trim(Str* str) {
    while (str->begin < str->end && IsSpace(*str->begin)) ++str->begin;
    while (str->end > str->begin && IsSpace(str->end[-1])) --str->end;
}

// Acts as a cursor: next is where the following line starts and end is one past the last byte.
// Every read consumes exactly one line, so the keyed lines of pages and regions must come in the
// order the readers below ask for them.
struct LineReader {
    const char* next;
    const char* end;

    // The next line, trimmed; false at the end of the text.
    bool ReadLine(Str* line) {
        if (next >= end) return false;
        line->begin = next;
        // memchr is bounded by end, so a text with no final newline or terminating zero is still
        // read only within its length, and the last line runs to end.
        const void* feed = std::memchr(next, '\n', static_cast<size_t>(end - next));
        if (feed == nullptr) {
            line->end = end;
            next = end;
        } else {
            line->end = static_cast<const char*>(feed);
            // The newline itself is skipped. A carriage return before it counts as white space, so
            // Trim removes it.
            next = line->end + 1;
        }
        Trim(line);
        return true;
    }

    // The trimmed text after the first colon of the next line.
    bool ReadValue(Str* value) {
        Str line;
        if (!ReadLine(&line)) return false;
        // Only the first colon splits key from value, so later colons stay in the value. A line
        // with no colon fails the read even though it has been consumed.
        const void* colon = std::memchr(line.begin, ':', static_cast<size_t>(line.Length()));
        if (colon == nullptr) return false;
        value->begin = static_cast<const char*>(colon) + 1;
        value->end = line.end;
        Trim(value);
        return true;
    }

    // Up to four comma-separated elements after the colon of the next line;
    // the element count, 0 when the line is missing or has no colon. Elements
    // not given are empty.
    int ReadTuple(Str tuple[4]) {
        // Unset elements start as empty pieces at the text's end, so callers may pass all four to
        // ToInt, getting 0, whatever the count.
        for (int i = 0; i < 4; ++i) tuple[i] = Str{end, end};
        Str line;
        if (!ReadLine(&line)) return 0;
        const void* colon = std::memchr(line.begin, ':', static_cast<size_t>(line.Length()));
        if (colon == nullptr) return 0;
        const char* start = static_cast<const char*>(colon) + 1;
        int count = 0;
        // At most three commas split the line, so a fourth comma and what follows stay in the last
        // element. "split: 1, 2, 3, 4" yields four trimmed elements and returns 4, while "index:
        // 5" yields one and returns 1.
        for (; count < 3; ++count) {
            const void* comma = std::memchr(start, ',', static_cast<size_t>(line.end - start));
            if (comma == nullptr) break;
            tuple[count] = Str{start, static_cast<const char*>(comma)};
            Trim(&tuple[count]);
            start = static_cast<const char*>(comma) + 1;
        }
        tuple[count] = Str{start, line.end};
        Trim(&tuple[count]);
        return count + 1;
    }
};

// Returns a zero-terminated heap copy that the caller owns and releases with SP_FREE.
char* CopyStr(const Str& str) {
    char* copy = SP_MALLOC(char, str.Length() + 1);
    std::memcpy(copy, str.begin, str.Length());
    copy[str.Length()] = 0;
    return copy;
}

// Base-10 integer from the element's start: white space skipped, an optional
// sign, digits up to the first other character; no digits give 0. Values
// beyond the int range stop growing there rather than wrap.
int ToInt(const Str& str) {
    const char* p = str.begin;
    while (p < str.end && IsSpace(*p)) ++p;
    bool negative = false;
    if (p < str.end && (*p == '-' || *p == '+')) negative = *p++ == '-';
    // The value is accumulated in 64 bits and capped after each digit. "99999999999" gives
    // INT32_MAX, "-99999999999" gives -INT32_MAX, "12px" gives 12 and "px" gives 0.
    int64_t value = 0;
    for (; p < str.end && *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        if (value > INT32_MAX) value = INT32_MAX;
    }
    return static_cast<int>(negative ? -value : value);
}

// The keyword begins with the value's text (so an empty value equals any).
bool Equals(const Str& value, const char* keyword) {
    // Fails as soon as the keyword ends first or differs: "Lin" matches "Linear", but "Linears"
    // does not.
    for (const char* p = value.begin; p < value.end; ++p, ++keyword) {
        if (*keyword == 0 || *keyword != *p) return false;
    }
    return true;
}

// The highest index whose name begins with the word; 0 when none does.
int IndexOf(const char* const names[8], const Str& word) {
    // Searched from index 7 down to 1. Index 0, the empty name, is returned only when nothing else
    // matches; "Linear" begins only name 2, so it gives 2.
    for (int i = 7; i > 0; --i) {
        if (Equals(word, names[i])) return i;
    }
    return 0;
}

// Ordered as the spAtlasFormat values, and the filter names as spAtlasFilter, so IndexOf's result
// is stored directly as the enum value.
const char* const kFormatNames[8] = {"",       "Alpha",    "Intensity", "LuminanceAlpha",
                                     "RGB565", "RGBA4444", "RGB888",    "RGBA8888"};
const char* const kFilterNames[8] = {"",
                                     "Nearest",
                                     "Linear",
                                     "MipMap",
                                     "MipMapNearestNearest",
                                     "MipMapLinearNearest",
                                     "MipMapNearestLinear",
                                     "MipMapLinearLinear"};

// A page of size 0 has no texture space to map into: its regions get zero
// coordinates rather than a division by zero.
float Fraction(int64_t pixels, int size) {
    // Pixels arrive as 64-bit, so x plus width cannot overflow before the division: x 10 on a page
    // 100 wide gives 0.1.
    return size == 0 ? 0.0f : static_cast<float>(pixels) / static_cast<float>(size);
}

// A page name is a file beside the atlas: one that starts at the root or
// climbs with a ".." part would let an atlas read any file there is.
bool PageNameStaysBeside(const Str& name) {
    if (name.Length() == 0 || *name.begin == '/' || *name.begin == '\\') return false;
    const char* part = name.begin;
    // c runs one past the last character so that the final part is checked too; end itself is
    // never dereferenced. "a/../b.png" fails at its middle part, while "..png" passes because only
    // a part that is exactly ".." climbs.
    for (const char* c = name.begin; c <= name.end; ++c) {
        if (c == name.end || *c == '/' || *c == '\\') {
            if (c - part == 2 && part[0] == '.' && part[1] == '.') return false;
            part = c + 1;
        }
    }
    return true;
}

// The page image's path: the directory, a "/" unless it is empty or already
// ends in a slash, and the name.
char* PagePath(const char* directory, const Str& name) {
    const size_t dirLength = std::strlen(directory);
    // "images" and "page.png" give "images/page.png". "images/" gives the same with no doubled
    // slash, and an empty directory gives just "page.png".
    const bool slash = dirLength > 0 && directory[dirLength - 1] != '/' && directory[dirLength - 1] != '\\';
    // Room for the directory, the optional separator, the name and the terminating zero.
    char* path = SP_MALLOC(char, dirLength + (slash ? 1 : 0) + name.Length() + 1);
    std::memcpy(path, directory, dirLength);
    if (slash) path[dirLength] = '/';
    std::memcpy(path + dirLength + (slash ? 1 : 0), name.begin, name.Length());
    path[dirLength + (slash ? 1 : 0) + name.Length()] = 0;
    return path;
}

// Reads a page's header lines after its name; false when malformed.
bool ReadPageHeader(LineReader* reader, spAtlasPage* page) {
    Str tuple[4];
    // The size line is optional. A first line of exactly two elements is taken as width and
    // height, so "size: 512,256" gives 512 by 256, and the format follows on the next line. Any
    // other count means this line already is the format line.
    int count = reader->ReadTuple(tuple);
    if (count == 0) return false;
    if (count == 2) {
        page->width = ToInt(tuple[0]);
        page->height = ToInt(tuple[1]);
        if (reader->ReadTuple(tuple) == 0) return false;
    }
    page->format = IndexOf(kFormatNames, tuple[0]);

    if (reader->ReadTuple(tuple) == 0) return false;
    // The filter line gives min and then mag: "filter: Linear,Nearest" sets 2 and 1.
    page->minFilter = IndexOf(kFilterNames, tuple[0]);
    page->magFilter = IndexOf(kFilterNames, tuple[1]);

    Str repeat;
    if (!reader->ReadValue(&repeat)) return false;
    // Both axes default to clamping. "x" or "y" repeats one axis and "xy" both; anything else,
    // "none" included, keeps the default.
    page->uWrap = SP_ATLAS_CLAMPTOEDGE;
    page->vWrap = SP_ATLAS_CLAMPTOEDGE;
    if (!Equals(repeat, "none")) {
        if (repeat.Length() == 1 && *repeat.begin == 'x') {
            page->uWrap = SP_ATLAS_REPEAT;
        } else if (repeat.Length() == 1 && *repeat.begin == 'y') {
            page->vWrap = SP_ATLAS_REPEAT;
        } else if (Equals(repeat, "xy")) {
            page->uWrap = SP_ATLAS_REPEAT;
            page->vWrap = SP_ATLAS_REPEAT;
        }
    }
    return true;
}

// The four values go on the heap; the region owns them and spAtlasRegion_dispose frees them.
int* FourInts(const Str tuple[4]) {
    int* values = SP_MALLOC(int, 4);
    for (int i = 0; i < 4; ++i) values[i] = ToInt(tuple[i]);
    return values;
}

// Reads a region's lines after its name; false when malformed.
bool ReadRegion(LineReader* reader, spAtlasRegion* region) {
    // The page's header must already have been read, since the texture coordinates below divide by
    // its size.
    const spAtlasPage* page = region->page;
    Str value;
    if (!reader->ReadValue(&value)) return false;
    // The value is compared with Equals, so it counts as rotated whenever "true" begins with it.
    region->rotate = Equals(value, "true");

    Str tuple[4];
    // The position and size lines must each hold exactly two elements; any other count fails the
    // region.
    if (reader->ReadTuple(tuple) != 2) return false;
    region->x = ToInt(tuple[0]);
    region->y = ToInt(tuple[1]);
    if (reader->ReadTuple(tuple) != 2) return false;
    region->width = ToInt(tuple[0]);
    region->height = ToInt(tuple[1]);

    region->minU = Fraction(region->x, page->width);
    region->minV = Fraction(region->y, page->height);
    // A rotated region lies turned on the page, so its height spans u and its width spans v. Width
    // 30 and height 10 at 0, 0 rotated on a 100 by 100 page gives maxU 0.1 and maxV 0.3.
    const int64_t across = region->rotate ? region->height : region->width;
    const int64_t down = region->rotate ? region->width : region->height;
    region->maxU = Fraction(region->x + across, page->width);
    region->maxV = Fraction(region->y + down, page->height);

    // Up to two optional four-element lines come next, splits and then pads, and pads are only
    // looked for after splits. The first line with any other element count is the untrimmed size.
    int count = reader->ReadTuple(tuple);
    if (count == 0) return false;
    if (count == 4) {
        region->splits = FourInts(tuple);
        count = reader->ReadTuple(tuple);
        if (count == 0) return false;
        if (count == 4) {
            region->pads = FourInts(tuple);
            if (reader->ReadTuple(tuple) == 0) return false;
        }
    }
    region->untrimmedWidth = ToInt(tuple[0]);
    region->untrimmedHeight = ToInt(tuple[1]);

    // The offset line's element count does not matter, but it must be there.
    if (reader->next >= reader->end) return false;
    // The count is ignored. A line without a colon leaves both elements empty, and ToInt then
    // makes the offset 0, 0.
    reader->ReadTuple(tuple);
    region->offsetX = ToInt(tuple[0]);
    region->offsetY = ToInt(tuple[1]);

    // The index line ends the region. The next line spAtlas_create reads is the following region's
    // name or a blank.
    if (!reader->ReadValue(&value)) return false;
    region->index = ToInt(value);
    return true;
}

} // namespace

// --- Pages and regions ---

spAtlasPage* spAtlasPage_create(spAtlas* atlas, const char* name) {
    // Only the owner atlas and name are set here. spAtlas_create reads the header into the page
    // and then asks the host for the texture.
    spAtlasPage* self = SP_NEW(spAtlasPage);
    self->atlas = atlas;
    self->name = _spCopyString(name);
    return self;
}

void spAtlasPage_dispose(spAtlasPage* self) {
    if (self == nullptr) return;
    // The host's texture release runs first, while the page and its name are still intact.
    _spAtlasPage_disposeTexture(self);
    SP_FREE(self->name);
    SP_FREE(self);
}

spAtlasRegion* spAtlasRegion_create() {
    return SP_NEW(spAtlasRegion);
}

void spAtlasRegion_dispose(spAtlasRegion* self) {
    if (self == nullptr) return;
    SP_FREE(self->name);
    SP_FREE(self->splits);
    SP_FREE(self->pads);
    SP_FREE(self);
}

// --- The atlas ---

spAtlas* spAtlas_create(const char* text, int length, const char* directory, void* hostData) {
    spAtlas* self = SP_NEW(spAtlas);
    self->hostData = hostData;
    if (directory == nullptr) directory = "";
    // A null text or a non-positive length gives an empty reader, so the atlas comes back with no
    // pages or regions.
    LineReader reader{text, text + (text != nullptr && length > 0 ? length : 0)};

    spAtlasPage* page = nullptr;
    spAtlasPage* lastPage = nullptr;
    spAtlasRegion* lastRegion = nullptr;
    Str line;
    while (reader.ReadLine(&line)) {
        // A blank line closes the current page, and the next non-blank line is read as a new
        // page's name.
        if (line.Length() == 0) {
            page = nullptr;
        } else if (page == nullptr) {
            // Checked before anything is built from the name, because the name becomes part of the
            // path handed to the host.
            if (!PageNameStaysBeside(line)) {
                Support_DebugOutput("Atlas page \"%.*s\" does not lie beside the atlas\n", line.Length(),
                                    line.begin);
                spAtlas_dispose(self);
                return nullptr;
            }
            char* name = CopyStr(line);
            page = spAtlasPage_create(self, name);
            SP_FREE(name);
            // The page is linked in before its header is read, so spAtlas_dispose frees it with
            // the rest when the header is malformed.
            if (lastPage != nullptr) {
                lastPage->next = page;
            } else {
                self->pages = page;
            }
            lastPage = page;
            if (!ReadPageHeader(&reader, page)) {
                spAtlas_dispose(self);
                return nullptr;
            }
            // The texture is requested only after the header has been read, so any size the atlas
            // gave is already in the page.
            char* path = PagePath(directory, line);
            _spAtlasPage_createTexture(page, path);
            SP_FREE(path);
        } else {
            // Any non-blank line inside a page names a region of that page. It is linked before
            // its lines are read, so a failure disposes it with the atlas.
            spAtlasRegion* region = spAtlasRegion_create();
            region->name = CopyStr(line);
            region->page = page;
            if (lastRegion != nullptr) {
                lastRegion->next = region;
            } else {
                self->regions = region;
            }
            lastRegion = region;
            if (!ReadRegion(&reader, region)) {
                spAtlas_dispose(self);
                return nullptr;
            }
        }
    }
    return self;
}

spAtlas* spAtlas_createFromFile(const char* path, void* hostData) {
    // The directory ends at the last separator of either kind. "art/hero.atlas" gives "art",
    // "/hero.atlas" gives "/" so the root is kept, and "hero.atlas" gives an empty directory.
    const char* slash = std::strrchr(path, '/');
    const char* backslash = std::strrchr(path, '\\');
    if (slash == nullptr || (backslash != nullptr && backslash > slash)) slash = backslash;
    size_t dirLength = 0;
    if (slash != nullptr) dirLength = slash == path ? 1 : static_cast<size_t>(slash - path);
    char* directory = SP_MALLOC(char, dirLength + 1);
    std::memcpy(directory, path, dirLength);
    directory[dirLength] = 0;

    spAtlas* atlas = nullptr;
    int length = 0;
    // A file that cannot be read gives no atlas. The data can be freed right after, because names
    // are copied out of the text.
    char* data = _spUtil_readFile(path, &length);
    if (data != nullptr) atlas = spAtlas_create(data, length, directory, hostData);
    SP_FREE(data);
    SP_FREE(directory);
    return atlas;
}

void spAtlas_dispose(spAtlas* self) {
    if (self == nullptr) return;
    // Pages go first, each releasing its host texture. Regions only point at pages and are freed
    // after them.
    for (spAtlasPage* page = self->pages; page != nullptr;) {
        spAtlasPage* next = page->next;
        spAtlasPage_dispose(page);
        page = next;
    }
    for (spAtlasRegion* region = self->regions; region != nullptr;) {
        spAtlasRegion* next = region->next;
        spAtlasRegion_dispose(region);
        region = next;
    }
    SP_FREE(self);
}

spAtlasRegion* spAtlas_findRegion(const spAtlas* self, const char* name) {
    // The base is the part after the last slash. There is none when the name has no slash or ends
    // in one, and "body/arm" also matches a region named "arm".
    const char* slash = std::strrchr(name, '/');
    const char* base = slash != nullptr && slash[1] != 0 ? slash + 1 : nullptr;
    // Each region is tried against the full name and then the base before moving to the next, so
    // the first region matching either one is returned.
    for (spAtlasRegion* region = self->regions; region != nullptr; region = region->next) {
        if (std::strcmp(region->name, name) == 0) return region;
        if (base != nullptr && std::strcmp(region->name, base) == 0) return region;
    }
    return nullptr;
}

// --- The atlas attachment loader ---

namespace {

void CopyRegionSizes(const spAtlasRegion* region, int* offsetX, int* offsetY, int* width, int* height,
                     int* untrimmedWidth, int* untrimmedHeight) {
    *offsetX = region->offsetX;
    *offsetY = region->offsetY;
    *width = region->width;
    *height = region->height;
    *untrimmedWidth = region->untrimmedWidth;
    *untrimmedHeight = region->untrimmedHeight;
}

spAttachment* AtlasLoader_createAttachment(spAttachmentLoader* loader, spSkin*, spAttachmentType type,
                                           const char* name, const char* path) {
    // The loader passed in is the super at the start of an spAtlasAttachmentLoader, so the cast
    // recovers the atlas.
    spAtlasAttachmentLoader* self = reinterpret_cast<spAtlasAttachmentLoader*>(loader);
    switch (type) {
        case SP_ATTACHMENT_REGION: {
            // The path, not the name, picks the region. A missing one is reported through the
            // loader's error strings and gives no attachment.
            spAtlasRegion* region = spAtlas_findRegion(self->atlas, path);
            if (region == nullptr) {
                _spAttachmentLoader_setError(loader, "Region not found: ", path);
                return nullptr;
            }
            spRegionAttachment* attachment = spRegionAttachment_create(name);
            // The attachment keeps a pointer to the region, so the atlas must outlive it.
            attachment->region = region;
            spRegionAttachment_setUVs(attachment, region->minU, region->minV, region->maxU, region->maxV,
                                      region->rotate);
            CopyRegionSizes(region, &attachment->regionOffsetX, &attachment->regionOffsetY,
                            &attachment->regionWidth, &attachment->regionHeight,
                            &attachment->regionUntrimmedWidth, &attachment->regionUntrimmedHeight);
            return &attachment->super;
        }
        case SP_ATTACHMENT_MESH:
        // Linked meshes get the same region data as meshes, and both are created here as a plain
        // mesh.
        case SP_ATTACHMENT_LINKED_MESH: {
            spAtlasRegion* region = spAtlas_findRegion(self->atlas, path);
            if (region == nullptr) {
                _spAttachmentLoader_setError(loader, "Region not found: ", path);
                return nullptr;
            }
            spMeshAttachment* attachment = spMeshAttachment_create(name);
            attachment->region = region;
            attachment->regionMinU = region->minU;
            attachment->regionMinV = region->minV;
            attachment->regionMaxU = region->maxU;
            attachment->regionMaxV = region->maxV;
            attachment->regionRotate = region->rotate;
            CopyRegionSizes(region, &attachment->regionOffsetX, &attachment->regionOffsetY,
                            &attachment->regionWidth, &attachment->regionHeight,
                            &attachment->regionUntrimmedWidth, &attachment->regionUntrimmedHeight);
            return &attachment->super.super;
        }
        // Bounding boxes and paths take nothing from the atlas, so no region is looked up for
        // them.
        case SP_ATTACHMENT_BOUNDING_BOX: return &spBoundingBoxAttachment_create(name)->super.super;
        case SP_ATTACHMENT_PATH: return &spPathAttachment_create(name)->super.super;
        default: _spAttachmentLoader_setUnknownTypeError(loader, type); return nullptr;
    }
}

// Only the error strings are released here; spAttachmentLoader_dispose frees the loader itself
// afterwards. The atlas is left alone.
void AtlasLoader_dispose(spAttachmentLoader* loader) {
    _spAttachmentLoader_deinit(loader);
}

// There is no configure step, and spAttachmentLoader_configureAttachment skips a null entry.
const _spAttachmentLoaderVtable kAtlasLoaderVtable = {AtlasLoader_createAttachment, nullptr,
                                                      AtlasLoader_dispose};

} // namespace

spAtlasAttachmentLoader* spAtlasAttachmentLoader_create(spAtlas* atlas) {
    spAtlasAttachmentLoader* self = SP_NEW(spAtlasAttachmentLoader);
    // The vtable is set through init, which also clears both error strings.
    _spAttachmentLoader_init(&self->super, &kAtlasLoaderVtable);
    self->atlas = atlas;
    return self;
}
