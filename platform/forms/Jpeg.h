#pragma once

// JPEG pictures: kept as their compressed bytes and decoded into a bitmap for drawing.

#include "platform/forms/Graphics.h"

#include <memory>
#include <vector>

using TJPEGQualityRange = Integer; // 1..100

class TJPEGImage : public TGraphic {
public:
    ~TJPEGImage() override;

    // From another JPEG image (its bytes, and its decoded picture shared, not decoded again) or
    // from a bitmap (compressed with CompressionQuality and Grayscale).
    void Assign(TPersistent* Source) override;

    bool Empty() const override { return FData.empty() && !FBitmap; }
    Integer Width() const override { return FWidth; }
    Integer Height() const override { return FHeight; }
    // The size of a JPEG image is that of its picture; setting it does nothing.
    void SetWidth(Integer) override {}
    void SetHeight(Integer) override {}

    TJPEGQualityRange CompressionQuality() const { return FQuality; }
    void SetCompressionQuality(TJPEGQualityRange Value);
    bool Grayscale() const { return FGrayscale; }
    void SetGrayscale(bool Value);

    // Reads JPEG bytes; malformed data raises EInvalidGraphic and leaves the image unchanged.
    void LoadFromStream(TStream* Stream) override;
    void SaveToStream(TStream* Stream) override;
    void Draw(TCanvas* ACanvas, const TRect& Rect) override;

    // Compresses the bitmap when the bytes are out of date / decodes the bytes when the bitmap is.
    void JPEGNeeded();
    void DIBNeeded();
    // The decoded picture (owned by the image), or nullptr while empty. One shared with a copy
    // of this image is copied first, and one handed out here is never shared with a copy made
    // later, so changing it changes this image alone.
    TBitmap* Bitmap();

protected:
    void AssignTo(TPersistent* Dest) override;

private:
    std::vector<Byte> FData;
    // Drawn and copied from as it is; copies of the image share it until one asks for it to change.
    std::shared_ptr<TBitmap> FBitmap;
    bool FHandedOut = false; // FBitmap was handed out by Bitmap() and may be changed through it
    Integer FWidth = 0;
    Integer FHeight = 0;
    TJPEGQualityRange FQuality = 90;
    bool FGrayscale = false;
};
