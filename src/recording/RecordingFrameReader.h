#pragma once
// Any frame of a recording in any of the station's formats (SER, ADV raw or LAGARITH16, a
// FITS image or a folder of them), by its place: for the player, which steps and jumps.
// The frames' timing comes from the inspection (RecordingInspector), which reads them all
// once; this reads one frame's samples when asked.
//
// Outside input: read through the checked readers; a damaged frame is an error that
// names the file and what is wrong, never a crash.
//
// Threads: one thread at a time.

#include "recording/AdvReader.h"
#include "recording/SerReader.h"

#include <cstdint>
#include <string>
#include <vector>

namespace orva {

class RecordingFrameReader {
public:
    // False, with `error` set to one line, when the file is no recording this reads.
    bool Open(const std::string& path, std::string& error);

    int Width() const { return width_; }
    int Height() const { return height_; }
    std::size_t FrameCount() const;
    // width x height samples, top row first. False, with `error` set, for a damaged frame,
    // an ADV frame of regions of interest only, or a place past the end.
    bool ReadFrame(std::size_t index, std::vector<uint16_t>& pixels, std::string& error);

private:
    enum class Kind { None, Ser, Adv, Fits };
    Kind kind_ = Kind::None;
    std::string path_;
    SerReader ser_;
    AdvReader adv_;
    AdvFrame advFrame_;
    std::vector<std::string> fitsFiles_;
    int width_ = 0;
    int height_ = 0;
};

}  // namespace orva
