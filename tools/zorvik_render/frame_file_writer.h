// The output of zorvik-render: payloads appended to a .raw file, or pictures written to a .y4m
// file. A regular file appears under its name only when Commit() succeeds; a device or a fifo is
// written directly, "-" is the standard output (COutputFile).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "frame/y4m.h"

namespace zorvik {

class IFrameFileWriter {
public:
    virtual ~IFrameFileWriter() = default;
    // Writes one produced payload of the run's format.
    virtual void WritePayload(const uint8_t* payload) = 0;
    virtual void Commit() = 0;
};

// Raw payloads of `payloadLength` bytes each. Throws CY4mError (naming the file) on failures.
std::unique_ptr<IFrameFileWriter> MakeRawFrameWriter(const std::string& path,
                                                     uint32_t payloadLength);

// Layout 0 payloads are converted back to 4:2:0 pictures; layout 1 payloads are written as they
// are. `info` gives the size, rate and colour space tag of the file.
std::unique_ptr<IFrameFileWriter> MakeY4mFrameWriter(const std::string& path, const Y4mInfo& info,
                                                     uint32_t layout);

}  // namespace zorvik
