// Images passed along a band of rows at a time, so that a reader, a compositor and a writer can
// work on an image of any height in memory that grows with its width alone.
#pragma once

#include <memory>
#include <utility>

#include "tocklet/platform/pixel_buffer.h"

namespace tocklet {

// Rows of an image of a known size and format, read from the top, each once.
class RowSource {
  public:
    virtual ~RowSource() = default;
    virtual int width() const = 0;
    virtual int height() const = 0;
    virtual PixelFormat format() const = 0;
    // Reads the next `count` rows of the image into rows y to y + count - 1 of `rows`, a buffer
    // of width() columns (or more) and format(); asking past the last row reads nothing more.
    // Throws what the source throws when it cannot.
    virtual void ReadRows(PixelBuffer& rows, int y, int count) = 0;
};

// The receiving end: rows of an image of a size and format fixed when the sink was made, given
// from the top, each once.
class RowSink {
  public:
    virtual ~RowSink() = default;
    // Takes rows y to y + count - 1 of `rows` as the image's next `count` rows. Throws what the
    // sink throws when it cannot.
    virtual void WriteRows(const PixelBuffer& rows, int y, int count) = 0;
    // Completes the image once every row has been given. Throws when it cannot.
    virtual void Finish() = 0;
};

// A RowSource over a whole pixel buffer.
class BufferRowSource : public RowSource {
  public:
    explicit BufferRowSource(std::shared_ptr<const PixelBuffer> pixels)
        : pixels_(std::move(pixels)) {}
    int width() const override { return pixels_->width(); }
    int height() const override { return pixels_->height(); }
    PixelFormat format() const override { return pixels_->format(); }
    void ReadRows(PixelBuffer& rows, int y, int count) override;

  private:
    std::shared_ptr<const PixelBuffer> pixels_;
    int next_ = 0;
};

// A RowSink into a whole pixel buffer of the image's size and format.
class BufferRowSink : public RowSink {
  public:
    BufferRowSink(int width, int height, PixelFormat format)
        : pixels_(PixelBuffer::Create(width, height, format)) {}
    void WriteRows(const PixelBuffer& rows, int y, int count) override;
    void Finish() override {}
    const std::shared_ptr<PixelBuffer>& pixels() const { return pixels_; }

  private:
    std::shared_ptr<PixelBuffer> pixels_;
    int next_ = 0;
};

}  // namespace tocklet
