#include "recording/RecordingFrameReader.h"

#include "recording/FitsReader.h"
#include "recording/RecordingInspector.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace orva {
namespace {

bool ReadFits(const std::string& path, std::vector<uint16_t>& pixels, int& width, int& height, std::string& error) {
    try {
        const auto image = FitsReader().Read(path);
        width = image->header->GetNaxis1();
        height = image->header->GetNaxis2();
        if (width < 1 || height < 1 || image->pixels.size() != static_cast<std::size_t>(width) * height) {
            error = path + ": the image size does not match its samples";
            return false;
        }
        pixels = image->pixels;
        return true;
    } catch (const std::exception& e) {
        error = path + ": " + e.what();
        return false;
    }
}

}  // namespace

bool RecordingFrameReader::Open(const std::string& path, std::string& error) {
    kind_ = Kind::None;
    path_ = path;
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        fitsFiles_ = RecordingInspector::FitsFilesOf(path, error);
    } else {
        std::ifstream file(path, std::ios::binary);
        char head[16] = {};
        file.read(head, sizeof(head));
        const std::string start(head, static_cast<std::size_t>(std::max<std::streamsize>(file.gcount(), 0)));
        if (!file && file.gcount() == 0) {
            error = path + ": cannot be read";
            return false;
        }
        if (start.rfind("LUCAM-RECORDER", 0) == 0) {
            if (!ser_.Open(path)) {
                error = ser_.Error();
                return false;
            }
            kind_ = Kind::Ser;
            width_ = static_cast<int>(ser_.Header().width);
            height_ = static_cast<int>(ser_.Header().height);
            return true;
        }
        if (start.rfind(AdvFormat::kFileMagicText, 0) == 0) {
            if (!adv_.Open(path)) {
                error = adv_.Error();
                return false;
            }
            kind_ = Kind::Adv;
            width_ = static_cast<int>(adv_.Width());
            height_ = static_cast<int>(adv_.Height());
            return true;
        }
        if (start.rfind("SIMPLE", 0) == 0) fitsFiles_ = {path};
    }
    if (fitsFiles_.empty()) {
        if (error.empty()) error = path + ": not a recording (SER, ADV or FITS)";
        return false;
    }
    std::vector<uint16_t> first;
    if (!ReadFits(fitsFiles_.front(), first, width_, height_, error)) return false;
    kind_ = Kind::Fits;
    return true;
}

std::size_t RecordingFrameReader::FrameCount() const {
    switch (kind_) {
        case Kind::Ser: return ser_.FrameCount();
        case Kind::Adv: return adv_.FrameCount();
        case Kind::Fits: return fitsFiles_.size();
        case Kind::None: break;
    }
    return 0;
}

bool RecordingFrameReader::ReadFrame(std::size_t index, std::vector<uint16_t>& pixels, std::string& error) {
    if (index >= FrameCount()) {
        error = path_ + ": no frame " + std::to_string(index + 1);
        return false;
    }
    const std::size_t samples = static_cast<std::size_t>(width_) * height_;
    switch (kind_) {
        case Kind::Ser:
            pixels.resize(samples);
            if (ser_.ReadFrame(static_cast<uint32_t>(index), pixels)) return true;
            error = ser_.Error();
            return false;
        case Kind::Adv:
            if (!adv_.ReadFrame(static_cast<uint32_t>(index), advFrame_)) {
                error = adv_.Error();
                return false;
            }
            if (advFrame_.layout != AdvFormat::kFullImageLayout || advFrame_.pixels.size() != samples) {
                error = path_ + ": frame " + std::to_string(index + 1) + " holds only regions of interest";
                return false;
            }
            pixels = advFrame_.pixels;
            return true;
        case Kind::Fits: {
            int width = 0;
            int height = 0;
            if (!ReadFits(fitsFiles_[index], pixels, width, height, error)) return false;
            if (width == width_ && height == height_) return true;
            error = fitsFiles_[index] + ": its size differs from the sequence's";
            return false;
        }
        case Kind::None: break;
    }
    error = path_ + ": not open";
    return false;
}

}  // namespace orva
