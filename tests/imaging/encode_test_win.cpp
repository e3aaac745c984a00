// Encoded files decoded back through WIC, and output names built against real folders.

#include <windows.h>

#include <wincodec.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "common/utf_text.h"
#include "common/wide_text_win.h"
#include "imaging/image_encoder.h"
#include "imaging/output_path.h"
#include "imaging/pixel_image.h"
#include "common/scoped_win.h"
#include "tests/support/files_and_input_win.h"
#include "tests/support/jpeg_reader.h"
#include "tests/support/png_reader.h"

namespace Glimtak {
namespace {

namespace fs = std::filesystem;

// Writes painted pictures to real files, decodes them again through WIC and compares pixels, pixel
// format, resolution and error text. The Encoding fixture gives each test its own temporary folder
// and a picture with varying alpha; OutputNames builds on it with a fixed clock, so that generated
// file names can be predicted. Lossless formats are compared exactly, while JPEG is judged by its
// summed colour error. The name tests depend on order, since every file or folder made earlier
// decides which name is free next.
constexpr GUID kFormat32bppBgra = {
    0x6fddc324, 0x4e03, 0x4bfe, {0xb1, 0x85, 0x3d, 0x77, 0x76, 0x8d, 0xc9, 0x0f}};
constexpr GUID kFormat24bppBgr = {
    0x6fddc324, 0x4e03, 0x4bfe, {0xb1, 0x85, 0x3d, 0x77, 0x76, 0x8d, 0xc9, 0x0c}};
using Decoded = Testing::DecodedImage;

Decoded Decode(const std::string& utf8Path) {
    return Testing::DecodeImageFile(utf8Path);
}

// A detailed picture: gradients, a checkerboard and varying alpha.
void PaintSample(PixelImage& image) {
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            std::uint8_t* pixel = image.PixelAddress(x, y);
            const bool check = ((x / 3) + (y / 3)) % 2 == 0;
            pixel[0] = static_cast<std::uint8_t>(x * 255 / image.width);
            pixel[1] = static_cast<std::uint8_t>(y * 255 / image.height);
            pixel[2] = check ? 230 : 20;
            // Alpha runs from 64 to 174 in the 64x48 fixture picture, so no pixel there is opaque
            // or fully transparent, and a writer that dropped or multiplied by alpha would be
            // noticed.
            pixel[3] = static_cast<std::uint8_t>(64 + (x + y) % 192);
        }
    }
}

// Sums the absolute differences of the three colour bytes and leaves alpha out, since BMP and JPEG
// files here carry none. Zero means that every colour byte matches. The decoded picture must have
// the dimensions of the original, because only the original's size is used for the loops.
long long ColourError(const PixelImage& image, const Decoded& decoded) {
    long long total = 0;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const std::uint8_t* want = image.PixelAddress(x, y);
            // Decoded rows are packed without gaps: in a picture 64 wide, pixel (1, 2) starts at
            // byte (2 * 64 + 1) * 4 = 516.
            const std::uint8_t* got = &decoded.bgra[(static_cast<std::size_t>(y) * image.width +
                                                     static_cast<std::size_t>(x)) *
                                                    4];
            for (int c = 0; c < 3; ++c)
                total += std::abs(static_cast<int>(want[c]) - static_cast<int>(got[c]));
        }
    }
    return total;
}

class Encoding : public ::testing::Test {
protected:
    void SetUp() override {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        // The process id and the test name keep runs that overlap in time out of each other's
        // folders.
        folder_ = fs::path(temp) /
                  (L"glimtak_encode_" + std::to_wstring(GetCurrentProcessId()) + L"_" +
                   FromWideName(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::create_directories(folder_);
        ASSERT_TRUE(image_.Create(64, 48));
        PaintSample(image_);
    }
    void TearDown() override {
        // With an error code remove_all does not throw when a file is still in use, so cleaning up
        // cannot fail a test.
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    // Widens byte by byte, which is right for ASCII alone. That is enough for the test names it is
    // given; file names with other characters go through Utf8ToUtf16 in Path.
    static std::wstring FromWideName(const char* name) {
        return std::wstring(name, name + std::strlen(name));
    }
    // Takes and returns UTF-8, as the encoder expects, but joins the parts as UTF-16. A narrow
    // string given straight to fs::path would be read in the system code page on Windows and spoil
    // names such as 图像.png.
    std::string Path(const char* name) const {
        return Utf16ToUtf8(FromWide((folder_ / fs::path(ToWide(Utf8ToUtf16(name)))).wstring()));
    }
    // Throws when the file does not exist, which ends the test as a failure.
    std::uintmax_t Size(const std::string& path) const {
        return fs::file_size(fs::path(ToWide(Utf8ToUtf16(path))));
    }
    fs::path folder_;
    PixelImage image_;
    char message_[512] = "stale";
    // Every call shares the one buffer, so a message has to be checked before the next call
    // overwrites it.
    ErrorText Error() { return {message_, sizeof(message_)}; }
};

TEST_F(Encoding, PngKeepsAlphaExactly) {
    const std::string path = Path("图像.png");
    // Format 0 is PNG. The quality of 37 must leave no trace, which the exact comparison below
    // confirms.
    ASSERT_TRUE(EncodeImageFile(image_, path.c_str(), 0, 37, Error())) << message_;
    EXPECT_STREQ(message_, "");
    const Decoded decoded = Decode(path);
    ASSERT_TRUE(decoded.ok);
    EXPECT_TRUE(IsEqualGUID(decoded.format, kFormat32bppBgra));
    // PNG stores pixels per metre: 3780 reads back as 96.012.
    EXPECT_NEAR(decoded.dpiX, 96.0, 0.05);
    EXPECT_NEAR(decoded.dpiY, 96.0, 0.05);
    ASSERT_EQ(decoded.width, 64);
    ASSERT_EQ(decoded.height, 48);
    // A single memcmp covers the picture, alpha included; it relies on both sides holding top-down
    // BGRA rows without gaps.
    EXPECT_EQ(std::memcmp(decoded.bgra.data(), image_.bits, decoded.bgra.size()), 0);
}

// A screen-like opaque picture: flat panels, text-like marks, a gradient.
void PaintOpaqueScreen(PixelImage& image) {
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            std::uint8_t* pixel = image.PixelAddress(x, y);
            const bool mark = (y % 9) < 5 && ((x * 5 + y) % 7) < 3;
            // The product wraps at 256, so the gradient starts again: x = 85 gives 255 and x = 86
            // gives 2. Marks interrupt it with a constant 20.
            pixel[0] = mark ? 20 : static_cast<std::uint8_t>(x * 3);
            pixel[1] = mark ? 20 : 240;
            pixel[2] = static_cast<std::uint8_t>(y * 4);
            // Full alpha everywhere is what lets our PNG writer leave the alpha channel out.
            pixel[3] = 255;
        }
    }
}

std::vector<std::uint8_t> FileBytes(const std::string& utf8Path) {
    // Binary mode keeps line-end bytes as they are, and the stream buffer iterators below do not
    // skip white space. A file that cannot be opened gives an empty vector.
    std::ifstream in(fs::path(ToWide(Utf8ToUtf16(utf8Path))), std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

TEST_F(Encoding, EveryPngWriterDecodesPixelExactThroughWic) {
    PixelImage opaque;
    ASSERT_TRUE(opaque.Create(301, 97));
    PaintOpaqueScreen(opaque);
    const struct {
        const char* name;
        ImageWriter writer;
    } writers[] = {
        {"own", ImageWriter::Own}, {"wic", ImageWriter::Wic}, {"routed", ImageWriter::Routed}};
    for (const auto& w : writers) {
        // Both pictures go to the same name, so the second one also has to replace the file of the
        // first.
        for (const PixelImage* image : {&image_, &opaque}) {
            SCOPED_TRACE(std::string(w.name) + (image == &opaque ? " opaque" : " alpha"));
            const std::string path = Path((std::string(w.name) + ".png").c_str());
            ASSERT_TRUE(EncodeImageFileWith(w.writer, *image, path.c_str(), 0, 100, Error()))
                << message_;
            EXPECT_STREQ(message_, "");
            const Decoded decoded = Decode(path);
            ASSERT_TRUE(decoded.ok);
            EXPECT_NEAR(decoded.dpiX, 96.0, 0.05);
            ASSERT_EQ(decoded.width, image->width);
            ASSERT_EQ(decoded.height, image->height);
            EXPECT_EQ(std::memcmp(decoded.bgra.data(), image->bits, decoded.bgra.size()), 0);
            // And our own reader agrees with WIC on every file, whoever wrote it.
            const Testing::ReadImage read = Testing::ReadPng(FileBytes(path));
            ASSERT_TRUE(read.ok) << read.error;
            EXPECT_TRUE(read.bgra == decoded.bgra);
        }
    }
}

TEST_F(Encoding, PreviewIsWrittenByOurWriterAndReadsBackExactly) {
    PixelImage opaque;
    ASSERT_TRUE(opaque.Create(140, 90));
    PaintOpaqueScreen(opaque);
    const std::string path = Path("preview.png");
    ASSERT_TRUE(EncodePreviewPng(opaque, path.c_str(), Error())) << message_;
    const std::vector<std::uint8_t> bytes = FileBytes(path);
    // A PNG begins with 8 signature bytes, then the header chunk: 4 for its length, 4 for its
    // type, 13 of data and 4 of checksum, 33 in all. Width, height and bit depth fill bytes 16 to
    // 24, which puts the colour type at 25.
    ASSERT_GT(bytes.size(), 33u);
    // Our writer stores an opaque picture as RGB (colour type 2); WIC keeps 32-bit RGBA.
    EXPECT_EQ(bytes[25], 2);
    const Decoded decoded = Decode(path);
    ASSERT_TRUE(decoded.ok);
    EXPECT_EQ(std::memcmp(decoded.bgra.data(), opaque.bits, decoded.bgra.size()), 0);

    // The encoder does not create folders; that is left to BuildOutputPath.
    EXPECT_FALSE(EncodePreviewPng(opaque, Path("missing\\p.png").c_str(), Error()));
    // rfind with position 0 tests for a prefix, as the error code that follows may differ between
    // systems.
    EXPECT_EQ(std::string(message_).rfind("保存图片失败 (hr=0x", 0), 0u) << message_;
}

TEST_F(Encoding, BmpIs24BitAndRoundTripsExactly) {
    const std::string path = Path("a.bmp");
    ASSERT_TRUE(EncodeImageFile(image_, path.c_str(), 2, 5, Error())) << message_;
    const Decoded decoded = Decode(path);
    ASSERT_TRUE(decoded.ok);
    EXPECT_TRUE(IsEqualGUID(decoded.format, kFormat24bppBgr));
    EXPECT_NEAR(decoded.dpiX, 96.0, 0.05);
    // The sample has partial alpha, so a zero error also shows that colours are stored as they are
    // and not blended or multiplied by it.
    EXPECT_EQ(ColourError(image_, decoded), 0);
    // The first pixel had alpha 64; 255 therefore comes from decoding a file without alpha.
    EXPECT_EQ(decoded.bgra[3], 255) << "no alpha channel";
}

TEST_F(Encoding, JpegIs24BitAndQualityMatters) {
    const std::string best = Path("best.jpg");
    const std::string worst = Path("worst.jpg");
    ASSERT_TRUE(EncodeImageFile(image_, best.c_str(), 1, 100, Error())) << message_;
    ASSERT_TRUE(EncodeImageFile(image_, worst.c_str(), 1, 1, Error())) << message_;
    const Decoded good = Decode(best);
    const Decoded bad = Decode(worst);
    ASSERT_TRUE(good.ok);
    ASSERT_TRUE(bad.ok);
    EXPECT_TRUE(IsEqualGUID(good.format, kFormat24bppBgr));
    EXPECT_TRUE(IsEqualGUID(bad.format, kFormat24bppBgr));
    EXPECT_NEAR(good.dpiX, 96.0, 0.05);
    EXPECT_EQ(good.bgra[3], 255) << "no alpha channel";
    // Size and error are both compared, since together they show that the setting reaches the
    // encoder and works in the right direction.
    EXPECT_LT(Size(worst), Size(best));
    EXPECT_LT(ColourError(image_, good), ColourError(image_, bad));
}

// Saves go through our JPEG writer, whose quality works (WIC's under Wine ignores it); WIC and
// our own reader decode every file to nearly the same pixels.
TEST_F(Encoding, JpegQualityTableDecodedByWicAndByOurReader) {
    PixelImage opaque;
    ASSERT_TRUE(opaque.Create(200, 120));
    PaintOpaqueScreen(opaque);
    // These starting values let the first quality pass; after that each step must give a larger
    // file and a smaller error than the one before.
    std::uintmax_t previousSize = 0;
    long long previousError = std::numeric_limits<long long>::max();
    // 89 and 90 are neighbours on purpose: the writer changes from halved to full colour planes
    // between them, and size and error must keep their direction across that step.
    for (const int quality : {5, 30, 60, 89, 90, 100}) {
        SCOPED_TRACE(quality);
        const std::string path = Path(("q" + std::to_string(quality) + ".jpg").c_str());
        ASSERT_TRUE(EncodeImageFile(opaque, path.c_str(), 1, quality, Error())) << message_;
        const Decoded decoded = Decode(path);
        ASSERT_TRUE(decoded.ok);
        EXPECT_TRUE(IsEqualGUID(decoded.format, kFormat24bppBgr));
        EXPECT_NEAR(decoded.dpiX, 96.0, 0.05);
        EXPECT_GT(Size(path), previousSize);
        const long long error = ColourError(opaque, decoded);
        EXPECT_LT(error, previousError);
        previousSize = Size(path);
        previousError = error;
        const Testing::ReadJpegImage ours = Testing::ReadJpeg(FileBytes(path));
        ASSERT_TRUE(ours.ok) << ours.error;
        if (quality >= 90) {
            // Full colour planes: the decoders differ only in rounding.
            long long disagreement = 0;
            for (std::size_t i = 0; i < ours.bgra.size(); ++i)
                disagreement += std::abs(int(ours.bgra[i]) - int(decoded.bgra[i]));
            // The mean is taken over all four bytes of a pixel, alpha included.
            EXPECT_LT(double(disagreement) / double(ours.bgra.size()), 1.5);
        } else {
            // Halved colour planes are enlarged differently (ours repeats, WIC interpolates),
            // so compare how far each lands from the original.
            Decoded oursAsDecoded;
            // The pixels are enough, because ColourError takes the dimensions from the original.
            oursAsDecoded.bgra = ours.bgra;
            // 1 means both decoders land equally far from the original. With a WIC error of
            // 100,000, ours may lie between 70,000 and 140,000.
            const double ratio = double(ColourError(opaque, oursAsDecoded)) / double(error);
            EXPECT_GT(ratio, 0.7);
            EXPECT_LT(ratio, 1.4);
        }
    }
}

TEST_F(Encoding, UnknownFormatIsPngAndExistingFilesAreReplaced) {
    const std::string path = Path("x.png");
    // The stream is a temporary, closed at the end of this statement, so the encoder does not meet
    // a file that is still open.
    std::ofstream(fs::path(ToWide(Utf8ToUtf16(path)))) << "not an image, and longer than none";
    // 7 is none of the formats 0, 1 and 2 used elsewhere and falls back to PNG.
    ASSERT_TRUE(EncodeImageFile(image_, path.c_str(), 7, 100, Error())) << message_;
    const Decoded decoded = Decode(path);
    ASSERT_TRUE(decoded.ok);
    EXPECT_TRUE(IsEqualGUID(decoded.format, kFormat32bppBgra));
}

TEST_F(Encoding, Failures) {
    PixelImage empty;
    EXPECT_FALSE(EncodeImageFile(empty, Path("e.png").c_str(), 0, 100, Error()));
    EXPECT_STREQ(message_, "图像或路径无效");
    EXPECT_FALSE(EncodeImageFile(image_, "", 0, 100, Error()));
    EXPECT_STREQ(message_, "图像或路径无效");
    EXPECT_FALSE(EncodeImageFile(image_, nullptr, 0, 100, Error()));
    EXPECT_STREQ(message_, "图像或路径无效");

    // The byte FF cannot occur in UTF-8, so the path fails in conversion and gets another message
    // than a missing path.
    EXPECT_FALSE(EncodeImageFile(image_, "bad\xFF.png", 0, 100, Error()));
    EXPECT_STREQ(message_, "输出路径无效");
    const std::string tooLong = Path(std::string(1100, 'l').c_str());
    EXPECT_FALSE(EncodeImageFile(image_, tooLong.c_str(), 0, 100, Error()));
    EXPECT_STREQ(message_, "输出路径无效");

    const std::string missingFolder = Path("missing\\x.png");
    EXPECT_FALSE(EncodeImageFile(image_, missingFolder.c_str(), 0, 100, Error()));
    EXPECT_EQ(std::string(message_).rfind("保存图片失败 (hr=0x", 0), 0u) << message_;
    // Nine more characters are eight hex digits and the closing bracket. Both lengths are in
    // bytes, so the Chinese text cancels out.
    EXPECT_EQ(std::strlen(message_), std::strlen("保存图片失败 (hr=0x") + 9);
}

// Stands in for the system clock. It makes default names start with Snap_20240101_120000, and its
// last field, 7, appears as 007 where a template has %s.
LocalStamp FixedStamp() {
    return {2024, 1, 1, 12, 0, 0, 7};
}

class OutputNames : public Encoding {
protected:
    void SetUp() override {
        Encoding::SetUp();
        // The clock is shared by the whole program, so the previous one is kept and put back in
        // TearDown; otherwise later tests would see the fixed time.
        previous_ = SetOutputClock(FixedStamp);
    }
    void TearDown() override {
        SetOutputClock(previous_);
        Encoding::TearDown();
    }
    std::string Build(const std::string& dir, const char* nameTemplate, int format) {
        // The filler shows up in the result if the path is not terminated where it should be.
        // Returning through c_str cuts the string at the first zero, so a refused path comes back
        // empty.
        std::string out(kOutputPathBytes, '#');
        ok_ = BuildOutputPath(dir.c_str(), nameTemplate, format, 1, out.data(), kOutputPathBytes,
                              Error());
        return out.c_str();
    }
    // The content does not matter; that the file exists is what makes its name busy.
    void Touch(const std::string& path) const {
        std::ofstream(fs::path(ToWide(Utf8ToUtf16(path)))) << "x";
    }
    std::string Dir() const { return Utf16ToUtf8(FromWide(folder_.wstring())); }
    LocalClock previous_ = nullptr;
    bool ok_ = false;
};

TEST_F(OutputNames, RealFolderTable) {
    const std::string dir = Dir();
    // Without a template the default name is used. The busy name is then tried with _1, and with
    // _2 once that is taken as well.
    EXPECT_EQ(Build(dir, nullptr, 0), dir + "\\Snap_20240101_120000.png");
    Touch(dir + "\\Snap_20240101_120000.png");
    EXPECT_EQ(Build(dir, nullptr, 0), dir + "\\Snap_20240101_120000_1.png");
    // A folder of that name is as busy as a file.
    fs::create_directory(fs::path(ToWide(Utf8ToUtf16(dir + "\\Snap_20240101_120000_1.png"))));
    EXPECT_EQ(Build(dir, nullptr, 0), dir + "\\Snap_20240101_120000_2.png");

    Touch(dir + "\\shot_1.jpg");
    Touch(dir + "\\shot_2.jpg");
    // A template with %n counts by itself: 1 and 2 are taken, so it gives 3 and no extra suffix is
    // added.
    EXPECT_EQ(Build(dir, "shot_%n", 1), dir + "\\shot_3.jpg");
    // An unknown placeholder such as %Q stays as written, while %Y and %s are filled in.
    EXPECT_EQ(Build(dir, "%Q_%Y.%s", 0), dir + "\\%Q_2024.007.png");
    // Colons and slashes cannot be part of a Windows file name, so each becomes an underscore.
    EXPECT_EQ(Build(dir, "a:b/c", 0), dir + "\\a_b_c.png");
    // The format decides the extension: .JPG is taken off and format 2 gives .bmp.
    EXPECT_EQ(Build(dir, "pic.JPG", 2), dir + "\\pic.bmp");
    EXPECT_EQ(Build(dir, "截图", 0), dir + "\\截图.png");
    EXPECT_TRUE(ok_);
    EXPECT_STREQ(message_, "");

    // Encoding under the built name creates exactly that file.
    const std::string built = Build(dir, "截图", 0);
    ASSERT_TRUE(EncodeImageFile(image_, built.c_str(), 0, 100, Error())) << message_;
    EXPECT_TRUE(fs::exists(fs::path(ToWide(Utf8ToUtf16(dir + "\\截图.png")))));
    EXPECT_EQ(Build(dir, "截图", 0), dir + "\\截图_1.png");
}

TEST_F(OutputNames, MissingFoldersAreCreated) {
    // The mixed separators come back unchanged in the path, yet each of them starts a new folder
    // level.
    const std::string dir = Dir() + "\\新\\a/b";
    EXPECT_EQ(Build(dir, "n", 0), dir + "\\n.png");
    EXPECT_TRUE(ok_);
    EXPECT_TRUE(fs::is_directory(fs::path(ToWide(Utf8ToUtf16(Dir() + "\\新\\a\\b")))));
}

// Folders near and past the length that a 520-byte buffer once cut: every save writes exactly the
// file it names, with its extension, next to the earlier ones; a folder too long for any path is
// refused before anything is created.
TEST_F(OutputNames, LongFoldersKeepEverySave) {
    std::string dir = Dir();
    // Each round adds 37 bytes of UTF-8, a backslash and 12 characters of 3 bytes, but only 13
    // UTF-16 units. The folder ends up between 497 and 533 bytes long.
    while (dir.size() < 497)
        dir += "\\长文件夹长文件夹长文件夹";
    std::vector<std::string> written;
    // The clock stands still, so the three names can differ in their suffix alone. Each file has
    // to be written before the next Build, or the same name would still be free.
    for (int save = 0; save < 3; ++save) {
        const std::string path = Build(dir, nullptr, 1);
        ASSERT_TRUE(ok_) << message_;
        ASSERT_EQ(path.rfind(dir + "\\Snap_20240101_120000", 0), 0u) << path;
        ASSERT_EQ(path.substr(path.size() - 4), ".jpg");
        ASSERT_TRUE(EncodeImageFile(image_, path.c_str(), 1, 90, Error())) << message_;
        written.push_back(path);
    }
    // Decoding waits until all three are saved, so a later save that damaged an earlier file would
    // be caught.
    for (const std::string& path : written)
        EXPECT_TRUE(Decode(path).ok) << path;
    EXPECT_NE(written[0], written[1]);
    EXPECT_NE(written[1], written[2]);

    const std::string tooLong = Dir() + "\\toolong\\" + std::string(1100, 'x');
    EXPECT_EQ(Build(tooLong, nullptr, 0), "");
    EXPECT_FALSE(ok_);
    EXPECT_STREQ(message_, "保存路径过长");
    // The parent folder is short enough to be created, so its absence shows that the length is
    // checked first.
    EXPECT_FALSE(fs::exists(fs::path(ToWide(Utf8ToUtf16(Dir() + "\\toolong")))))
        << "nothing is created for a path that cannot be built";
}

TEST_F(OutputNames, FileStandingWhereTheFolderShouldBe) {
    const std::string file = Dir() + "\\blocker";
    Touch(file);
    // Build checks that something of that name exists, not that it is a folder, so the failure
    // surfaces in the encoder.
    const std::string path = Build(file, "n", 0);
    EXPECT_TRUE(ok_) << "the existing file counts as the folder";
    EXPECT_EQ(path, file + "\\n.png");
    EXPECT_FALSE(EncodeImageFile(image_, path.c_str(), 0, 100, Error()));
    EXPECT_EQ(std::string(message_).rfind("保存图片失败 (hr=0x", 0), 0u) << message_;
}

TEST_F(OutputNames, FolderThatCannotBeCreated) {
    // A folder below a file cannot exist.
    const std::string file = Dir() + "\\plain";
    Touch(file);
    // Unlike the case above, the folder does not exist yet and has to be created, so Build itself
    // fails and returns no path.
    EXPECT_EQ(Build(file + "\\sub", "n", 0), "");
    EXPECT_FALSE(ok_);
    EXPECT_STREQ(message_, "创建保存目录失败");
}

}  // namespace
}  // namespace Glimtak
