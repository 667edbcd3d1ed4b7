#include "photometry/PngFile.h"

#include "common/FileBytes.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstring>

namespace orva {
namespace {

void Append(png_structp png, png_bytep data, png_size_t length) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

void NoFlush(png_structp) {}

// libpng reports errors by longjmp: nothing with a destructor may be made in this frame
// after the setjmp.
bool EncodeInto(const RgbImage& image, std::string& bytes) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &bytes, Append, NoFlush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < image.height; ++y) {
        png_write_row(png, image.rgb.data() + static_cast<std::size_t>(y) * image.width * 3);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

std::string PngFile::Encode(const RgbImage& image) {
    std::string bytes;
    if (image.width <= 0 || image.height <= 0 ||
        image.rgb.size() != static_cast<std::size_t>(image.width) * image.height * 3 || !EncodeInto(image, bytes)) {
        return {};
    }
    return bytes;
}

bool PngFile::Write(const RgbImage& image, const std::string& path, std::string& error) {
    const std::string bytes = Encode(image);
    if (bytes.empty()) {
        error = path + ": no picture to write";
        return false;
    }
    if (FileBytes::Replace(path, bytes)) return true;
    error = path + ": cannot be written: " + std::strerror(errno);
    return false;
}

}  // namespace orva
