// The atlas text reader, region lookup and the atlas attachment loader.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "atlas_host.h"
#include "skeleton/runtime/atlas.h"
#include "skeleton/runtime/extension.h"
#include "skeleton_files.h"

namespace {

// The text in a block of exactly its length, so that a read past the end is
// caught by the address sanitizer.
spAtlas* Parse(const std::string& text, const char* directory = "dir") {
    // Only the text's bytes are copied, with no terminating zero, so the reader has to stop by the
    // length given; empty text still gets a one-byte block while the length passed stays 0.
    std::unique_ptr<char[]> exact(new char[text.size() > 0 ? text.size() : 1]);
    std::memcpy(exact.get(), text.data(), text.size());
    // Page paths are the directory joined to the page name, as "dir/hero.png" below shows.
    return spAtlas_create(exact.get(), static_cast<int>(text.size()), directory, nullptr);
}

struct AtlasTest : ::testing::Test {
    void SetUp() override { AtlasHost::Reset(); }
};

TEST_F(AtlasTest, ReadsPagesAndRegionsOfTheTestAtlas) {
    spAtlas* atlas = Parse(wad::TestSkeletonAtlas());
    ASSERT_NE(atlas, nullptr);
    const spAtlasPage* page = atlas->pages;
    ASSERT_NE(page, nullptr);
    EXPECT_STREQ(page->name, "hero.png");
    EXPECT_EQ(AtlasHost::lastPath, "dir/hero.png");
    EXPECT_EQ(page->width, 64);
    EXPECT_EQ(page->format, SP_ATLAS_RGBA8888);
    EXPECT_EQ(page->minFilter, SP_ATLAS_LINEAR);
    EXPECT_EQ(page->uWrap, SP_ATLAS_CLAMPTOEDGE);

    const spAtlasRegion* arm = spAtlas_findRegion(atlas, "arm");
    ASSERT_NE(arm, nullptr);
    EXPECT_TRUE(arm->rotate);
    // minU of 0.5 on the 64-wide page puts the region's left edge at x 32.
    EXPECT_FLOAT_EQ(arm->minU, 0.5f);
    EXPECT_FLOAT_EQ(arm->maxU, 1.0f); // x + height across when rotated
    EXPECT_FLOAT_EQ(arm->maxV, 0.25f);
    const spAtlasRegion* hand = spAtlas_findRegion(atlas, "hand");
    ASSERT_NE(hand, nullptr);
    EXPECT_EQ(hand->untrimmedWidth, 20);
    EXPECT_EQ(hand->offsetX, 2);
    EXPECT_EQ(hand->index, -1);
    EXPECT_EQ(hand->page, page);

    spAtlas_dispose(atlas);
    EXPECT_EQ(AtlasHost::created, 1);
    EXPECT_EQ(AtlasHost::disposed, 1);
}

TEST_F(AtlasTest, HeaderWordsFiltersAndRepeats) {
    struct Case {
        const char* header;
        int format, minFilter, magFilter, uWrap, vWrap;
    };
    // MipMap as the min filter reads as mipmap linear-linear; an unknown format word gives the
    // unknown format without failing the read, and CRLF endings are accepted; repeat x, y, xy and
    // none set the u wrap, the v wrap, both or neither to repeat.
    const Case cases[] = {
        {"format: RGB565\nfilter: MipMap,Linear\nrepeat: x\n", SP_ATLAS_RGB565, SP_ATLAS_MIPMAP_LINEAR_LINEAR,
         SP_ATLAS_LINEAR, SP_ATLAS_REPEAT, SP_ATLAS_CLAMPTOEDGE},
        {"format: Alpha\nfilter: Nearest,Nearest\nrepeat: y\n", SP_ATLAS_ALPHA, SP_ATLAS_NEAREST,
         SP_ATLAS_NEAREST, SP_ATLAS_CLAMPTOEDGE, SP_ATLAS_REPEAT},
        {"format: Bogus\nfilter: Linear,Nearest\r\nrepeat: xy\r\n", SP_ATLAS_UNKNOWN_FORMAT, SP_ATLAS_LINEAR,
         SP_ATLAS_NEAREST, SP_ATLAS_REPEAT, SP_ATLAS_REPEAT},
        {"format: RGBA8888\nfilter: Linear,Linear\nrepeat: none\n", SP_ATLAS_RGBA8888, SP_ATLAS_LINEAR,
         SP_ATLAS_LINEAR, SP_ATLAS_CLAMPTOEDGE, SP_ATLAS_CLAMPTOEDGE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        // Each case gets a size line, so the host's image size, zero after Reset, plays no part.
        spAtlas* atlas = Parse(std::string("page.png\nsize: 8,8\n") + c.header);
        ASSERT_NE(atlas, nullptr);
        const spAtlasPage* page = atlas->pages;
        EXPECT_EQ(page->format, c.format);
        EXPECT_EQ(page->minFilter, c.minFilter);
        EXPECT_EQ(page->magFilter, c.magFilter);
        EXPECT_EQ(page->uWrap, c.uWrap);
        EXPECT_EQ(page->vWrap, c.vWrap);
        spAtlas_dispose(atlas);
    }
}

// Page a.png has no size line and takes 100 by 100 from the host; b.png states 4 by 4, and a blank
// line separates the two.
TEST_F(AtlasTest, PageSizeFromTheHostSplitsPadsAndTwoPages) {
    AtlasHost::imageWidth = 100;
    AtlasHost::imageHeight = 100;
    const std::string text =
        "a.png\nformat: RGBA8888\nfilter: Linear,Linear\nrepeat: none\n"
        "r\n rotate: true\n xy: 0, 0\n size: 10, 20\n split: 1, 2, 3, 4\n orig: 10, 20\n"
        " offset: 0, 0\n index: 3\n"
        "\nb.png\nsize: 4,4\nformat: RGBA8888\nfilter: Linear,Linear\nrepeat: none\n"
        "s\n rotate: false\n xy: 0, 0\n size: 4, 4\n split: 1, 1, 1, 1\n pad: 2, 2, 2, 2\n"
        " orig: 4, 4\n offset: 0, 0\n index: 0";
    spAtlas* atlas = Parse(text, "/");
    ASSERT_NE(atlas, nullptr);
    // The directory "/" already ends in a slash, so no second one is added; the last page made is
    // b.png.
    EXPECT_EQ(AtlasHost::lastPath, "/b.png");
    const spAtlasRegion* r = spAtlas_findRegion(atlas, "r");
    ASSERT_NE(r, nullptr);
    // r is rotated, so its height spans u and its width spans v: maxU = (0 + 20) / 100 = 0.2 and
    // maxV = (0 + 10) / 100 = 0.1.
    EXPECT_FLOAT_EQ(r->maxU, 0.2f);
    EXPECT_FLOAT_EQ(r->maxV, 0.1f);
    ASSERT_NE(r->splits, nullptr);
    EXPECT_EQ(r->splits[3], 4);
    // r gives a split line but no pad line, so it has splits and no pads; s below has both.
    EXPECT_EQ(r->pads, nullptr);
    EXPECT_EQ(r->untrimmedHeight, 20);
    EXPECT_EQ(r->index, 3);
    const spAtlasRegion* s = spAtlas_findRegion(atlas, "s");
    ASSERT_NE(s, nullptr);
    ASSERT_NE(s->pads, nullptr);
    EXPECT_EQ(s->pads[0], 2);
    // Pages are linked in file order, and a region belongs to the page it follows.
    EXPECT_EQ(s->page, atlas->pages->next);
    spAtlas_dispose(atlas);
    EXPECT_EQ(AtlasHost::disposed, 2);
}

TEST_F(AtlasTest, FindRegionFallsBackToTheNameAfterTheLastSlash) {
    spAtlas* atlas = Parse(wad::TestSkeletonAtlas());
    ASSERT_NE(atlas, nullptr);
    // "images/torso" has no exact match and falls back to "torso"; "torso/" leaves an empty name
    // after the slash and finds nothing.
    EXPECT_EQ(spAtlas_findRegion(atlas, "images/torso"), spAtlas_findRegion(atlas, "torso"));
    EXPECT_EQ(spAtlas_findRegion(atlas, "torso/"), nullptr);
    EXPECT_EQ(spAtlas_findRegion(atlas, "leg"), nullptr);
    spAtlas_dispose(atlas);
}

// The page has no size line and the host's image size is 0 after SetUp, so the page is 0 by 0; the
// region at x 4 still gets coordinates of 0 rather than 4 / 0.
TEST_F(AtlasTest, AZeroSizedPageGivesZeroCoordinates) {
    spAtlas* atlas =
        Parse("p.png\nformat: RGBA8888\nfilter: Linear,Linear\nrepeat: none\n"
              "r\n rotate: false\n xy: 4, 4\n size: 8, 8\n orig: 8, 8\n offset: 0, 0\n index: 0\n");
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->regions->minU, 0);
    EXPECT_EQ(atlas->regions->maxV, 0);
    spAtlas_dispose(atlas);
}

TEST_F(AtlasTest, MalformedTextIsDisposedWhole) {
    const std::string page = "p.png\nsize: 8,8\nformat: RGBA8888\nfilter: Linear,Linear\nrepeat: none\n";
    // The first three cases break the page header and are read alone; the rest break a region and
    // follow a valid header.
    const char* const cases[] = {
        "p.png\n",                                                                 // header cut short
        "p.png\nsize 8,8\n",                                                       // no colon
        "p.png\nsize: 8,8\nformat: RGBA8888\nfilter: Linear\n",                    // no repeat line
        "r\n rotate: false\n xy: 1\n size: 8, 8\n",                                // one coordinate
        "r\n rotate: false\n xy: 0, 0\n size: 8, 8, 1\n",                          // three sizes
        "r\n rotate: false\n xy: 0, 0\n size: 8, 8\n orig: 8, 8\n",                // no offset
        "r\n rotate: false\n xy: 0, 0\n size: 8, 8\n orig: 8, 8\n offset: 0, 0\n", // no index
        "r\n rotate: false\n xy: 0, 0\n size: 8, 8\n split: 1,1,1,1\n orig\n",
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i]);
        AtlasHost::Reset();
        const std::string text = i < 3 ? std::string(cases[i]) : page + cases[i];
        // The reader returns null and frees what it made itself, so the test has nothing to
        // dispose.
        EXPECT_EQ(Parse(text), nullptr);
        // Every page made is disposed, its texture loaded or not yet.
        EXPECT_EQ(AtlasHost::disposed, 1);
    }
}

TEST_F(AtlasTest, LoaderMakesAttachmentsBoundToRegions) {
    spAtlas* atlas = Parse(wad::TestSkeletonAtlas());
    ASSERT_NE(atlas, nullptr);
    spAtlasAttachmentLoader* loader = spAtlasAttachmentLoader_create(atlas);
    spAttachmentLoader* base = &loader->super;

    // The region attachment takes its atlas region and that region's sizes and coordinates, here
    // an untrimmed width of 32.
    spAttachment* region =
        spAttachmentLoader_createAttachment(base, nullptr, SP_ATTACHMENT_REGION, "t", "torso");
    ASSERT_NE(region, nullptr);
    const spRegionAttachment* r = reinterpret_cast<spRegionAttachment*>(region);
    EXPECT_EQ(r->region, spAtlas_findRegion(atlas, "torso"));
    EXPECT_EQ(r->regionUntrimmedWidth, 32);
    EXPECT_FLOAT_EQ(r->uvs[4], 0.5f);

    // A linked mesh request comes back as a plain mesh, carrying the rotation of the "arm" region.
    spAttachment* mesh =
        spAttachmentLoader_createAttachment(base, nullptr, SP_ATTACHMENT_LINKED_MESH, "m", "arm");
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->type, SP_ATTACHMENT_MESH);
    EXPECT_TRUE(reinterpret_cast<spMeshAttachment*>(mesh)->regionRotate);

    // A missing region fails with the message split in two: the fixed text in error1 and the path
    // in error2.
    EXPECT_EQ(spAttachmentLoader_createAttachment(base, nullptr, SP_ATTACHMENT_MESH, "x", "leg"), nullptr);
    EXPECT_STREQ(base->error1, "Region not found: ");
    EXPECT_STREQ(base->error2, "leg");
    // An unknown type number fails too, with the number as text in error2.
    EXPECT_EQ(spAttachmentLoader_createAttachment(base, nullptr, static_cast<spAttachmentType>(9), "x", "x"),
              nullptr);
    EXPECT_STREQ(base->error2, "9");

    // A bounding box needs no region, so a path that is not in the atlas still works.
    spAttachment* box =
        spAttachmentLoader_createAttachment(base, nullptr, SP_ATTACHMENT_BOUNDING_BOX, "b", "none");
    ASSERT_NE(box, nullptr);
    // Attachments and loader go before the atlas, whose regions the attachments point at.
    spAttachment_dispose(box);
    spAttachment_dispose(mesh);
    spAttachment_dispose(region);
    spAttachmentLoader_dispose(base);
    spAtlas_dispose(atlas);
}

} // namespace
