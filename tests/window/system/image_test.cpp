// Images as the windowing library loads them: names resolved along the images path, from a
// folder or from the book server; the colour key; drawing; image lists read from list files;
// palettes from an image's colour table. The image files are written with FreeImage here.
#include "window/system/graphics/image.h"

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/core/args.h"
#include "platform/gui/dc.h"
#include "platform/gui/syscolor.h"
#include "platform/gui/testdriver.h"
#include "tests/base/book/kivserver.h"
#include "tests/support/scratch.h"
#include "tests/window/system/canvastest.h"
#include "window/system/events/system.h"

namespace imagetest {

using canvastest::Colour;

// A distinct colour for each pixel, (x, y) from the top-left.
gui::COLORREF gradient(int32_t x, int32_t y) {
    // The casts wrap for larger images, but the colours stay distinct at the sizes used here: for
    // y = 5, 270 becomes 14. Blue is 200 throughout, so no pixel equals the white background or
    // the key colour of keyed().
    return gui::RGB(uint8_t(10 + 40 * x), uint8_t(20 + 50 * y), 200);
}

// A true-colour image file of the format and size, pixels by the colour function.
void writeImage(const std::string& path, int32_t width, int32_t height,
                FREE_IMAGE_FORMAT format = FIF_BMP, const Colour& colour = gradient) {
    canvastest::WriteImage(path, width, height, colour, format);
}

// A palette image of 4 or 8 bits whose colour table entry i is (i, 255 - i, i / 2).
void writePaletteImage(const std::string& path, unsigned bpp) {
    // The pixels are not set, since the palette tests look only at the colour table.
    FIBITMAP* bits = FreeImage_Allocate(4, 4, int(bpp));
    RGBQUAD* table = FreeImage_GetPalette(bits);
    for (unsigned i = 0; i < (1u << bpp); ++i) {
        // RGBQUAD is filled in the order blue, green, red, reserved. Entry 10 is thus red 10,
        // green 245, blue 5.
        table[i] = RGBQUAD{BYTE(i / 2), BYTE(255 - i), BYTE(i), 0};
    }
    ASSERT_TRUE(FreeImage_Save(FIF_BMP, bits, path.c_str(), 0)) << path;
    FreeImage_Unload(bits);
}

std::string bytesOf(const std::string& path) { return tltest::ReadText(path); }

// Holds a scratch folder with images in three subfolders and the CSystem instance that knows the
// images path. Files of the same name differ in size, so the width alone tells which one was
// loaded: "both" is 2 wide in first and 3 in second, "logo" is 4 wide in second and 6 in shots.
class ImageFiles : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* folder : {"first", "second", "shots"})
            std::filesystem::create_directory(dir / folder);
        // The instance must exist before the images path can be set on it, and TearDown deletes it
        // so that no path carries over to the next test.
        CSystem::CreateInstance();
        system = CSystem::GetInstance();
        // The folders are separated by a semicolon and searched in this order. The shots folder is
        // left out on purpose of the tests: its images can be reached only by a name that includes
        // the folder.
        system->ImagesPath((dir / "first" + ";" + dir / "second").c_str());
        writeImage(dir / "first/both.bmp", 2, 2);
        writeImage(dir / "second/both.bmp", 3, 3);
        writeImage(dir / "second/logo.bmp", 4, 3);
        writeImage(dir / "second/pic.png", 5, 5, FIF_PNG);
        writeImage(dir / "shots/logo.bmp", 6, 2);
        writeImage(dir / "first/default.bmp", 7, 7);
    }
    void TearDown() override {
        // The pointer is cleared first, as it would dangle once the instance is deleted.
        system = nullptr;
        CSystem::DeleteInstance();
    }

    tltest::ScratchDir dir;
    CSystem* system = nullptr;
};

TEST_F(ImageFiles, NamesResolveAlongTheImagesPathOrInTheirFolderOnly) {
    std::string backslashed = dir / "shots/logo";
    for (char& c : backslashed) {
        if (c == '/') c = '\\';
    }
    // One row gives the name asked for and the file expected. An empty file means that the load
    // must fail, and the width is then 0.
    struct Case {
        const char* name;
        std::string image;
        std::string file;  // the file loaded; empty when none
        int32_t width;
    } cases[] = {
        {"bare name found in the second folder of the path", "logo", dir / "second/logo.bmp", 4},
        {"the first folder that has it wins", "both", dir / "first/both.bmp", 2},
        {"extension kept", "pic.png", dir / "second/pic.png", 5},
        {"no extension reads as .bmp", "pic", "", 0},
        {"folder given", dir / "shots/logo", dir / "shots/logo.bmp", 6},
        {"folder and extension given", dir / "shots/logo.bmp", dir / "shots/logo.bmp", 6},
        {"folder written with backslashes", backslashed, dir / "shots/logo.bmp", 6},
        // logo.bmp is along the images path, which a name with a folder never reaches.
        {"folder without the file", dir / "nowhere/logo", "", 0},
        {"missing", "nothing", "", 0},
        {"empty", "", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPtr<CImage> image = new CImage;
        EXPECT_EQ(image->Load(c.image.c_str()), !c.file.empty());
        // ImageExists must agree with Load on every name, so both are checked against the same
        // expectation.
        EXPECT_EQ(image->ImageExists(c.image.c_str()), !c.file.empty());
        // FileName answers the full path of the file found, with the added extension and forward
        // slashes, not the name that was asked for.
        EXPECT_EQ(image->FileName(), c.file);
        EXPECT_EQ(image->Wide(), c.width);
        EXPECT_EQ(image->GetBitmap() != nullptr, !c.file.empty());
        if (c.file.empty()) {
            // No bitmap: every size query answers 0.
            int16_t w = -1;
            // Starting from -1 shows that the call writes the 0 itself and does not just leave the
            // variable alone.
            int16_t h = -1;
            image->GetImageSize(w, h);
            EXPECT_EQ(w, 0);
            EXPECT_EQ(h, 0);
            EXPECT_EQ(image->High(), 0);
            EXPECT_EQ(image->GetMinSize()->X(), 0);
            EXPECT_EQ(image->GetImageSize()->Y(), 0);
        }
    }

    TPtr<CImage> image = new CImage;
    EXPECT_FALSE(image->Load((dir / "nowhere/logo").c_str()));
    // The failed load leaves the system's error number for a file that does not exist.
    EXPECT_EQ(image->Error(), uint32_t(ENOENT));
    EXPECT_FALSE(image->Load(nullptr));
    EXPECT_FALSE(image->ImageExists(nullptr));

    // A failed load drops the bitmap held before.
    ASSERT_TRUE(image->Load("logo"));
    EXPECT_FALSE(image->Load("nothing"));
    EXPECT_EQ(image->Wide(), 0);
    EXPECT_EQ(image->FileName(), "");
}

TEST_F(ImageFiles, RelativeFolderIsLoadedFromTheCurrentFolder) {
    // The current folder belongs to the whole process, so it is saved here and put back before
    // anything is checked.
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir.Path());
    TPtr<CImage> image = new CImage;
    // Results are only stored while the folder is changed. An ASSERT failing at this point would
    // return early and leave later tests in the scratch folder.
    const bool loaded = image->Load("shots/logo");
    const bool missing = image->Load("second/nothing");
    std::filesystem::current_path(before);
    EXPECT_TRUE(loaded);
    EXPECT_FALSE(missing);
    ASSERT_TRUE(image->Load((dir / "shots/logo").c_str()));
    EXPECT_EQ(image->Wide(), 6);
}

// A name that is missing or null gives first/default.bmp, recognised by its width of 7. Load on
// its own has no such fallback, as the previous tests show.
TEST_F(ImageFiles, NameConstructorFallsBackToTheDefaultImage) {
    struct Case {
        const char* name;
        const char* image;
        int32_t width;
    } cases[] = {
        {"found", "logo", 4},
        {"missing", "nothing", 7},
        {"null", nullptr, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPtr<CImage> image = new CImage(c.image, false);
        EXPECT_EQ(image->Wide(), c.width);
    }
    // The image reports the file that was really loaded, not the name it was asked for.
    EXPECT_EQ(TPtr<CImage>(new CImage("nothing", false))->FileName(), dir / "first/default.bmp");

    // With the default image gone too, the constructor leaves an image without a bitmap; it
    // measures 0 and refuses to draw.
    std::filesystem::remove(dir / "first/default.bmp");
    TPtr<CImage> none = new CImage("nothing", false);
    EXPECT_EQ(none->GetBitmap(), nullptr);
    EXPECT_EQ(none->Wide(), 0);
    TPtr<CRect> box = new CRect(0, 0, 5, 5);
    gui::HDC dc = gui::CreateMemoryDC(5, 5);
    EXPECT_FALSE(none->draw(dc, box, 0, 0, false));
    gui::DeleteDC(dc);

    // A blank image of a size is not supported: it stays empty, and the process goes on.
    TPtr<CImage> blank = new CImage(8, 8, true);
    EXPECT_EQ(blank->GetBitmap(), nullptr);
    EXPECT_EQ(blank->Wide(), 0);
    // The flag given to the constructor and the type are still answered, although there is no
    // bitmap.
    EXPECT_TRUE(blank->Transparent());
    EXPECT_EQ(blank->Ima(), iImage);
    EXPECT_TRUE(blank->Isa(iItem));
}

// 4 x 3, with the bottom-left pixel's colour also at (2, 0) and (3, 1).
gui::COLORREF keyed(int32_t x, int32_t y) {
    const bool key = (x == 0 && y == 2) || (x == 2 && y == 0) || (x == 3 && y == 1);
    return key ? gui::RGB(1, 2, 3) : gradient(x, y);
}

TEST_F(ImageFiles, ColourKeyClearsAlphaOfTheBottomLeftColour) {
    writeImage(dir / "first/keyed.bmp", 4, 3, FIF_BMP, keyed);

    // The file has 24 bits per pixel. The transparent image has 32 as soon as it is constructed,
    // which gives each pixel the alpha byte that the key needs.
    TPtr<CImage> image = new CImage("keyed", true);
    ASSERT_NE(image->GetBitmap(), nullptr);
    FIBITMAP* bits = image->GetBitmap()->Bits();
    EXPECT_EQ(FreeImage_GetBPP(bits), 32u);
    image->SetTransparent();
    for (int32_t y = 0; y < 3; ++y) {
        for (int32_t x = 0; x < 4; ++x) {
            SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
            RGBQUAD quad{};
            // FreeImage counts rows from the bottom, so row y from the top is 2 - y here. The key
            // pixel at (0, 2) is in row 0.
            FreeImage_GetPixelColor(bits, unsigned(x), unsigned(2 - y), &quad);
            // Each pixel of the key colour is cleared, not just the bottom-left one: (0, 2), (2,
            // 0) and (3, 1) have alpha 0, the other nine 255.
            EXPECT_EQ(quad.rgbReserved, keyed(x, y) == gui::RGB(1, 2, 3) ? 0 : 255);
        }
    }

    // An image that is not transparent keeps its bits and gets no key.
    TPtr<CImage> plain = new CImage("keyed", false);
    plain->SetTransparent();
    EXPECT_EQ(FreeImage_GetBPP(plain->GetBitmap()->Bits()), 24u);
}

TEST_F(ImageFiles, DrawCopiesFromTheSourceOffsetAndBlendsWhenTransparent) {
    writeImage(dir / "first/keyed.bmp", 4, 3, FIF_BMP, keyed);
    gui::HDC dc = gui::CreateMemoryDC(10, 10);
    ASSERT_NE(dc, nullptr);

    TPtr<CImage> image = new CImage("keyed", true);
    // Drawn blended once before the key (every pixel opaque then), so that a picture made from
    // the old pixels exists.
    ASSERT_TRUE(image->draw(dc, new CRect(0, 0, 4, 3), 0, 0, true));
    gui::test::Pixels whole = gui::test::ReadContext(dc);
    // The pixel in the key colour is still drawn, because SetTransparent has not been called yet.
    EXPECT_EQ(whole.ColorAt(0, 2), gui::RGB(1, 2, 3));
    EXPECT_EQ(whole.ColorAt(3, 0), keyed(3, 0));

    // Two by two from (1, 1) of the image, at (5, 5).
    ASSERT_TRUE(image->draw(dc, new CRect(5, 5, 2, 2), 1, 1, false));
    // The box is given as left, top, width and height; the two numbers after it are the offset in
    // the image.
    gui::test::Pixels part = gui::test::ReadContext(dc);
    for (int32_t y = 0; y < 2; ++y) {
        for (int32_t x = 0; x < 2; ++x) EXPECT_EQ(part.ColorAt(5 + x, 5 + y), keyed(1 + x, 1 + y));
    }
    // From column 1 the image still has three columns, and the third would land at (7, 5). White
    // there shows that the box limits the copy.
    EXPECT_EQ(part.ColorAt(7, 5), gui::RGB(255, 255, 255));
    EXPECT_EQ(part.ColorAt(5, 7), gui::RGB(255, 255, 255));
    gui::DeleteDC(dc);

    // With the key, its pixels leave the background showing.
    image->SetTransparent();
    // A new context is needed: on the old one the earlier drawing would show through the cleared
    // pixels instead of the white background.
    dc = gui::CreateMemoryDC(10, 10);
    ASSERT_TRUE(image->draw(dc, new CRect(0, 0, 4, 3), 0, 0, true));
    gui::test::Pixels keyedOut = gui::test::ReadContext(dc);
    // Had the blended picture of the first draw been reused, the key colour would still be here.
    EXPECT_EQ(keyedOut.ColorAt(0, 2), gui::RGB(255, 255, 255));
    EXPECT_EQ(keyedOut.ColorAt(2, 0), gui::RGB(255, 255, 255));
    EXPECT_EQ(keyedOut.ColorAt(1, 1), keyed(1, 1));
    EXPECT_FALSE(image->draw(dc, TPtr<CRect>(), 0, 0, true));
    // The offset 4 equals the image's width, so no column is left to copy and the draw is refused.
    EXPECT_FALSE(image->draw(dc, new CRect(0, 0, 4, 3), 4, 0, true));
    gui::DeleteDC(dc);
}

TEST_F(ImageFiles, ListFileGivesOneImagePerLineInOrder) {
    // Lines may end with CR LF as well.
    tltest::WriteText(dir / "icons.lst", "logo\r\nnothing\n" + dir / "shots/logo" + "\n");
    // The middle line names no existing image. It is not skipped but gives the default image, so
    // line numbers and item numbers stay the same.
    TPtr<CImgList> list = new CImgList((dir / "icons.lst").c_str());
    ASSERT_EQ(list->Length(), 3);
    const struct {
        int32_t width;
        std::string file;
    } expected[] = {
        {4, dir / "second/logo.bmp"}, {7, dir / "first/default.bmp"}, {6, dir / "shots/logo.bmp"}};
    for (int32_t n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        // Items count from 1, while the array of expectations counts from 0. GotoItem moves the
        // cursor, and ImgItem and GetImageSize answer for the item under it.
        ASSERT_TRUE(list->GotoItem(n));
        TPtr<CImage> image = list->ImgItem();
        ASSERT_TRUE(image);
        EXPECT_EQ(image->Wide(), expected[n - 1].width);
        EXPECT_EQ(image->FileName(), expected[n - 1].file);
        EXPECT_EQ(list->GetImageSize()->X(), expected[n - 1].width);
        int16_t w = 0;
        int16_t h = 0;
        list->GetImageSize(w, h);
        EXPECT_EQ(w, expected[n - 1].width);
    }

    // The cursor image replaced.
    ASSERT_TRUE(list->GotoItem(2));
    // Replacing keeps the number of items: the second, so far the default image, becomes
    // first/both.bmp. The cursor is set again before the item is read.
    EXPECT_TRUE(list->ImgReplace("both"));
    EXPECT_EQ(list->Length(), 3);
    ASSERT_TRUE(list->GotoItem(2));
    EXPECT_EQ(list->ImgItem()->FileName(), dir / "first/both.bmp");

    // An item that is not an image answers no image and a size of 0.
    EXPECT_TRUE(list->Insert(new CItem, atTail));
    // The plain item was added at the tail of three images, which makes it number 4.
    ASSERT_TRUE(list->GotoItem(4));
    EXPECT_FALSE(list->ImgItem());
    EXPECT_EQ(list->GetImageSize()->X(), 0);

    // A list file that does not exist and a null name both give an empty list, not a failure.
    EXPECT_EQ(TPtr<CImgList>(new CImgList((dir / "none.lst").c_str()))->Length(), 0);
    EXPECT_EQ(TPtr<CImgList>(new CImgList(nullptr))->Length(), 0);

    // An empty list has no cursor image and measures 0 by 0.
    TPtr<CImgList> empty = new CImgList;
    EXPECT_FALSE(empty->ImgItem());
    EXPECT_EQ(empty->GetImageSize()->X(), 0);
    EXPECT_EQ(empty->GetImageSize()->Y(), 0);
}

// Numbers run from 1 to 2 here, so 0, 3 and -1 are refused. Item 2 has no bitmap, and asking for
// it draws item 1 in its place.
TEST_F(ImageFiles, ListDrawsAnImageByNumberAndImageOneForAnImageOfNoSize) {
    TPtr<CImgList> list = new CImgList;
    ASSERT_TRUE(list->ImgInsert("logo", atTail));   // 4 by 3
    ASSERT_TRUE(list->Insert(new CImage, atTail));  // no bitmap
    TPtr<canvastest::PictureCanvas> canvas = new canvastest::PictureCanvas(20, 20);
    ASSERT_TRUE(canvas->BeginDraw(TPtr<CPalette>()));
    for (int16_t n : {int16_t(0), int16_t(3), int16_t(-1)}) {
        SCOPED_TRACE(n);
        EXPECT_FALSE(list->Draw(n, TPtr<CCanvas>(canvas), 0, 0));
    }
    EXPECT_TRUE(list->Draw(2, TPtr<CCanvas>(canvas), 5, 5));
    // The cursor ends on the image that was drawn, not on the number that was asked for.
    EXPECT_EQ(list->Where(), 1);
    gui::test::Pixels pixels = canvas->Pixels();
    EXPECT_EQ(pixels.ColorAt(5, 5), gradient(0, 0));
    // The image is 4 by 3 and drawn at (5, 5), so its last pixel (3, 2) lands at (8, 7). The white
    // pixels checked next lie just outside it.
    EXPECT_EQ(pixels.ColorAt(8, 7), gradient(3, 2));
    EXPECT_EQ(pixels.ColorAt(9, 5), gui::RGB(255, 255, 255));
    EXPECT_EQ(pixels.ColorAt(4, 4), gui::RGB(255, 255, 255));
    canvas->EndDraw();
}

TEST_F(ImageFiles, TransparentListKeysTheImagesItInserts) {
    writeImage(dir / "first/keyed.bmp", 4, 3, FIF_BMP, keyed);
    TPtr<CImgList> list = new CImgList;
    EXPECT_FALSE(list->Transparent());
    // The list is made transparent before the insert, so the image is loaded as a transparent one
    // and gets its key without a call of its own.
    list->SetTransparent();
    ASSERT_TRUE(list->ImgInsert("keyed", atTail));
    ASSERT_TRUE(list->GotoItem(1));
    TPtr<CImage> image = list->ImgItem();
    ASSERT_TRUE(image && image->Transparent());
    RGBQUAD quad{};
    FreeImage_GetPixelColor(image->GetBitmap()->Bits(), 2, 2, &quad);  // (2, 0) from the top
    EXPECT_EQ(quad.rgbReserved, 0);
    FreeImage_GetPixelColor(image->GetBitmap()->Bits(), 1, 1, &quad);
    EXPECT_EQ(quad.rgbReserved, 255);
}

// ---- images from the book server ----

class RemoteImages : public ImageFiles {
protected:
    // Adds what a fetch needs to the image files: a command line that places the cache folder, an
    // open network object, and a user name to send.
    void SetUp() override {
        ImageFiles::SetUp();
        // The cache folder goes beside the program, which the command line names.
        std::filesystem::create_directory(dir / "bin");
        // Only the path counts, and no such program is created. The cache is expected at bin/Cache
        // beside it.
        const std::string program = dir / "bin/tolvane";
        const char* argv[] = {program.c_str()};
        ASSERT_TRUE(CArgs::CreateInstance(1, argv));
        ASSERT_TRUE(comm->OpenComm(new CCommResult(false)));
        // The system gets a plain pointer, while the fixture's member keeps the object alive.
        system->Comm(comm.Ptr());
        system->UserName("ann");
        // The served image lies outside the images path and is 9 wide. The next line puts a file
        // named remote.bmp, 3 wide, on the path, so a width of 3 would reveal that the local file
        // was loaded instead.
        writeImage(dir / "served.bmp", 9, 4);
        writeImage(dir / "second/remote.bmp", 3, 3);
    }
    // The system's pointer is cleared before the network object is closed, and the base class
    // deletes the system itself last.
    void TearDown() override {
        system->Comm(nullptr);
        comm->CloseComm(new CCommResult(false));
        CArgs::DeleteInstance();
        ImageFiles::TearDown();
    }

    // The server runs on this machine, and its port is asked for each time because it belongs to
    // the server object of the test.
    std::string url(const booktest::KivServer& server, const std::string& path) const {
        return "kiv://127.0.0.1:" + std::to_string(server.Port()) + "/" + path;
    }

    TPtr<CComm> comm = new CComm(TPtr<CAtom>(), "u", "", 0, 100, 8);
};

TEST_F(RemoteImages, KivNameIsFetchedIntoTheCacheAndLoaded) {
    const std::string served = bytesOf(dir / "served.bmp");
    // The handler refers to the served bytes without copying them, so they must be declared before
    // the server and outlive it.
    booktest::KivServer server([&](const booktest::KivRequest& request) {
        // Any command other than SF is refused, so the load can succeed only through that request.
        if (request.Command() != "SF")
            return booktest::KivReply{booktest::KivAck("400 Bad", "", true), true};
        return booktest::KivReply{booktest::KivAck("200 OK", served, true), true};
    });
    TPtr<CImage> image = new CImage;
    ASSERT_TRUE(image->Load(url(server, "pics/remote.bmp").c_str()));
    EXPECT_EQ(image->Wide(), 9);
    EXPECT_EQ(image->High(), 4);
    // A search with rfind from position 0 can match only at the start, so this checks that the
    // cached file lies under the cache folder.
    EXPECT_EQ(image->FileName().rfind(dir / "bin/Cache/", 0), 0u) << image->FileName();
    EXPECT_EQ(bytesOf(image->FileName()), served);
    const std::vector<booktest::KivRequest> requests = server.Requests();
    // The exact count shows that one load sends one request, and the ASSERT protects the indexing
    // below.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Command(), "SF");
    // The path is sent as it stands in the name, without the slash that follows the port.
    EXPECT_NE(requests[0].body.find("file='pics/remote.bmp'"), std::string::npos);
    EXPECT_NE(requests[0].body.find("user='ann'"), std::string::npos);
}

TEST_F(RemoteImages, FailedFetchSearchesNothing) {
    booktest::KivServer server([](const booktest::KivRequest&) {
        return booktest::KivReply{booktest::KivAck("404 Not Found", "", true), true};
    });
    // remote.bmp is along the images path: a failed fetch must not fall back to it.
    TPtr<CImage> image = new CImage;
    EXPECT_FALSE(image->Load(url(server, "remote.bmp").c_str()));
    EXPECT_EQ(image->GetBitmap(), nullptr);
    EXPECT_EQ(image->FileName(), "");
    // Counted before the constructor below sends another request. A single one shows that the
    // failed fetch was not repeated.
    EXPECT_EQ(server.Requests().size(), 1u);
    // The name constructor still falls back to the default image.
    EXPECT_EQ(TPtr<CImage>(new CImage(url(server, "remote.bmp").c_str(), false))->Wide(), 7);

    // Without a network object nothing is fetched, and nothing searched either.
    system->Comm(nullptr);
    // The server is still running here, so the load fails only because the system has no network
    // object.
    EXPECT_FALSE(image->Load(url(server, "remote.bmp").c_str()));
    EXPECT_EQ(image->Wide(), 0);
}

// ---- palettes ----

void expectPaletteEntry(const gui::PALETTEENTRY& e, int red, int green, int blue, int flags) {
    EXPECT_EQ(e.peRed, red);
    EXPECT_EQ(e.peGreen, green);
    EXPECT_EQ(e.peBlue, blue);
    EXPECT_EQ(e.peFlags, flags);
}

// The grey of place p between the static colours.
int rampGrey(int p) { return (p - 10) * 255 / 235; }

// The palette has 256 places: ten system colours at each end, and 236 between them. Those are
// filled from the image's colour table as far as it reaches, and from a grey ramp after that.
TEST_F(ImageFiles, PaletteTakesTheSystemColoursAndTheImagesTable) {
    writePaletteImage(dir / "first/eight.bmp", 8);
    writePaletteImage(dir / "first/four.bmp", 4);
    std::vector<gui::PALETTEENTRY> statics(256);
    gui::GetSystemPaletteEntries(0, 256, statics.data());

    struct Case {
        const char* name;
        TPtr<CAtom> argument;
        // A table of 256 colours has 20 more than there is room for, so only its first 236 are
        // taken. A 4-bit image supplies 16, and whatever has no table supplies none.
        int tableEntries;  // entries taken from the image's table; the ramp after them
    } cases[] = {
        {"256-colour image", new CImage("eight", false), 236},
        {"16-colour image", new CImage("four", false), 16},
        {"true-colour image", new CImage("logo", false), 0},
        {"image without a bitmap", new CImage, 0},
        {"not an image", new CRect(1, 2, 3, 4), 0},
        {"nothing", TPtr<CAtom>(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TPtr<CPalette> palette = new CPalette(c.argument.Ptr());
        EXPECT_EQ(palette->Ima(), iPalette);
        const gui::LOGPALETTE& p = palette->GetPalette();
        EXPECT_EQ(p.palVersion, 0x300);
        EXPECT_EQ(p.palNumEntries, 256);
        // Samples from both ends, 0 to 9 and 246 to 255, have the system's colours and flags 0;
        // the places between them have flags 1.
        for (int i : {0, 5, 9, 246, 250, 255}) {
            const gui::PALETTEENTRY& s = statics[size_t(i)];
            expectPaletteEntry(p.palPalEntry[i], s.peRed, s.peGreen, s.peBlue, 0);
        }
        for (int i = 0; i < 236; ++i) {
            SCOPED_TRACE(i);
            // Table entry i goes to place 10 + i: entry 20 of the 8-bit image lands at place 30 as
            // (20, 235, 10).
            const int place = 10 + i;
            if (i < c.tableEntries) {
                expectPaletteEntry(p.palPalEntry[place], i, 255 - i, i / 2, 1);
            } else {
                // The grey depends on the place and not on where the table ended. After 16 table
                // entries the ramp goes on at place 26 with 16 * 255 / 235 = 17, not at black.
                const int grey = rampGrey(place);
                expectPaletteEntry(p.palPalEntry[place], grey, grey, grey, 1);
            }
            // One wrong place usually means many, so the loop stops at the first. HasFailure
            // covers the whole test, so later cases then stop after one place too.
            if (HasFailure()) break;
        }
    }
    // The ramp spans the full range, black at the first free place and white at the last, 235 *
    // 255 / 235 = 255.
    EXPECT_EQ(rampGrey(10), 0);
    EXPECT_EQ(rampGrey(245), 255);
}

}  // namespace imagetest
