// Encoded files decoded back through WIC, and output names built against real folders.

#include <windows.h>

#include <wincodec.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/utf_text.h"
#include "common/wide_text_win.h"
#include "imaging/image_encoder.h"
#include "imaging/output_path.h"
#include "imaging/pixel_image.h"
#include "common/scoped_win.h"
#include "tests/support/files_and_input_win.h"

namespace Glimtak {
namespace {

namespace fs = std::filesystem;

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
            pixel[3] = static_cast<std::uint8_t>(64 + (x + y) % 192);
        }
    }
}

long long ColourError(const PixelImage& image, const Decoded& decoded) {
    long long total = 0;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const std::uint8_t* want = image.PixelAddress(x, y);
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
        folder_ = fs::path(temp) /
                  (L"glimtak_encode_" + std::to_wstring(GetCurrentProcessId()) + L"_" +
                   FromWideName(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::create_directories(folder_);
        ASSERT_TRUE(image_.Create(64, 48));
        PaintSample(image_);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    static std::wstring FromWideName(const char* name) {
        return std::wstring(name, name + std::strlen(name));
    }
    std::string Path(const char* name) const {
        return Utf16ToUtf8(FromWide((folder_ / fs::path(ToWide(Utf8ToUtf16(name)))).wstring()));
    }
    std::uintmax_t Size(const std::string& path) const {
        return fs::file_size(fs::path(ToWide(Utf8ToUtf16(path))));
    }
    fs::path folder_;
    PixelImage image_;
    char message_[512] = "stale";
    ErrorText Error() { return {message_, sizeof(message_)}; }
};

TEST_F(Encoding, PngKeepsAlphaExactly) {
    const std::string path = Path("图像.png");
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
    EXPECT_EQ(std::memcmp(decoded.bgra.data(), image_.bits, decoded.bgra.size()), 0);
}

TEST_F(Encoding, BmpIs24BitAndRoundTripsExactly) {
    const std::string path = Path("a.bmp");
    ASSERT_TRUE(EncodeImageFile(image_, path.c_str(), 2, 5, Error())) << message_;
    const Decoded decoded = Decode(path);
    ASSERT_TRUE(decoded.ok);
    EXPECT_TRUE(IsEqualGUID(decoded.format, kFormat24bppBgr));
    EXPECT_NEAR(decoded.dpiX, 96.0, 0.05);
    EXPECT_EQ(ColourError(image_, decoded), 0);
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
    if (Size(worst) == Size(best) && ColourError(image_, good) == ColourError(image_, bad)) {
        // Wine's JPEG encoder accepts the ImageQuality option but always compresses at its
        // default quality; the comparison needs an encoder that honours it.
        GTEST_SKIP() << "this platform's JPEG encoder ignores ImageQuality";
    }
    EXPECT_LT(Size(worst), Size(best));
    EXPECT_LT(ColourError(image_, good), ColourError(image_, bad));
}

TEST_F(Encoding, UnknownFormatIsPngAndExistingFilesAreReplaced) {
    const std::string path = Path("x.png");
    std::ofstream(fs::path(ToWide(Utf8ToUtf16(path)))) << "not an image, and longer than none";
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

    EXPECT_FALSE(EncodeImageFile(image_, "bad\xFF.png", 0, 100, Error()));
    EXPECT_STREQ(message_, "输出路径无效");
    const std::string tooLong = Path(std::string(1100, 'l').c_str());
    EXPECT_FALSE(EncodeImageFile(image_, tooLong.c_str(), 0, 100, Error()));
    EXPECT_STREQ(message_, "输出路径无效");

    const std::string missingFolder = Path("missing\\x.png");
    EXPECT_FALSE(EncodeImageFile(image_, missingFolder.c_str(), 0, 100, Error()));
    EXPECT_EQ(std::string(message_).rfind("保存图片失败 (hr=0x", 0), 0u) << message_;
    EXPECT_EQ(std::strlen(message_), std::strlen("保存图片失败 (hr=0x") + 9);
}

LocalStamp FixedStamp() {
    return {2024, 1, 1, 12, 0, 0, 7};
}

class OutputNames : public Encoding {
protected:
    void SetUp() override {
        Encoding::SetUp();
        previous_ = SetOutputClock(FixedStamp);
    }
    void TearDown() override {
        SetOutputClock(previous_);
        Encoding::TearDown();
    }
    std::string Build(const std::string& dir, const char* nameTemplate, int format) {
        std::string out(kOutputPathBytes, '#');
        ok_ = BuildOutputPath(dir.c_str(), nameTemplate, format, 1, out.data(), kOutputPathBytes,
                              Error());
        return out.c_str();
    }
    void Touch(const std::string& path) const {
        std::ofstream(fs::path(ToWide(Utf8ToUtf16(path)))) << "x";
    }
    std::string Dir() const { return Utf16ToUtf8(FromWide(folder_.wstring())); }
    LocalClock previous_ = nullptr;
    bool ok_ = false;
};

TEST_F(OutputNames, RealFolderTable) {
    const std::string dir = Dir();
    EXPECT_EQ(Build(dir, nullptr, 0), dir + "\\Snap_20240101_120000.png");
    Touch(dir + "\\Snap_20240101_120000.png");
    EXPECT_EQ(Build(dir, nullptr, 0), dir + "\\Snap_20240101_120000_1.png");
    // A folder of that name is as busy as a file.
    fs::create_directory(fs::path(ToWide(Utf8ToUtf16(dir + "\\Snap_20240101_120000_1.png"))));
    EXPECT_EQ(Build(dir, nullptr, 0), dir + "\\Snap_20240101_120000_2.png");

    Touch(dir + "\\shot_1.jpg");
    Touch(dir + "\\shot_2.jpg");
    EXPECT_EQ(Build(dir, "shot_%n", 1), dir + "\\shot_3.jpg");
    EXPECT_EQ(Build(dir, "%Q_%Y.%s", 0), dir + "\\%Q_2024.007.png");
    EXPECT_EQ(Build(dir, "a:b/c", 0), dir + "\\a_b_c.png");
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
    while (dir.size() < 497)
        dir += "\\长文件夹长文件夹长文件夹";
    std::vector<std::string> written;
    for (int save = 0; save < 3; ++save) {
        const std::string path = Build(dir, nullptr, 1);
        ASSERT_TRUE(ok_) << message_;
        ASSERT_EQ(path.rfind(dir + "\\Snap_20240101_120000", 0), 0u) << path;
        ASSERT_EQ(path.substr(path.size() - 4), ".jpg");
        ASSERT_TRUE(EncodeImageFile(image_, path.c_str(), 1, 90, Error())) << message_;
        written.push_back(path);
    }
    for (const std::string& path : written)
        EXPECT_TRUE(Decode(path).ok) << path;
    EXPECT_NE(written[0], written[1]);
    EXPECT_NE(written[1], written[2]);

    const std::string tooLong = Dir() + "\\toolong\\" + std::string(1100, 'x');
    EXPECT_EQ(Build(tooLong, nullptr, 0), "");
    EXPECT_FALSE(ok_);
    EXPECT_STREQ(message_, "保存路径过长");
    EXPECT_FALSE(fs::exists(fs::path(ToWide(Utf8ToUtf16(Dir() + "\\toolong")))))
        << "nothing is created for a path that cannot be built";
}

TEST_F(OutputNames, FileStandingWhereTheFolderShouldBe) {
    const std::string file = Dir() + "\\blocker";
    Touch(file);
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
    EXPECT_EQ(Build(file + "\\sub", "n", 0), "");
    EXPECT_FALSE(ok_);
    EXPECT_STREQ(message_, "创建保存目录失败");
}

}  // namespace
}  // namespace Glimtak
