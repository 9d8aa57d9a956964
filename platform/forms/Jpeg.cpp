/*
 * Keeps a JPEG picture in two forms, each filled only when needed: the compressed bytes in FData
 * and a decoded bitmap in FBitmap, with the size cached in FWidth and FHeight. JPEGNeeded
 * compresses the bitmap when there are no bytes, and DIBNeeded decodes the bytes when there is no
 * bitmap. Saving, drawing, Bitmap and AssignTo each call the one they need before they run. Images
 * copied by Assign share the bitmap through the shared_ptr, and Bitmap() splits a shared bitmap
 * off before handing it out.
 */
#include "platform/forms/Jpeg.h"

#include <algorithm>

std::vector<Byte> ReadPictureBytes(TStream* Stream);

TJPEGImage::~TJPEGImage() = default;

void TJPEGImage::SetCompressionQuality(TJPEGQualityRange Value)
{
    // Out-of-range values are pinned to the ends, so 0 becomes 1 and 150 becomes 100. Bytes that
    // already exist are not recompressed here.
    FQuality = std::clamp(Value, 1, 100);
}

void TJPEGImage::SetGrayscale(bool Value)
{
    if (Value != FGrayscale) {
        FGrayscale = Value;
        Changed();
    }
}

void TJPEGImage::Assign(TPersistent* Source)
{
    if (Source == this)
        return;
    if (auto* J = dynamic_cast<TJPEGImage*>(Source)) {
        // A source that holds only a bitmap is compressed here first, so the bytes and the bitmap
        // are copied together.
        J->JPEGNeeded();
        FData = J->FData;
        // A bitmap handed out for change may be changed through the pointer at any time: copied.
        if (J->FBitmap && J->FHandedOut) {
            FBitmap = std::shared_ptr<TBitmap>(New<TBitmap>());
            FBitmap->Assign(J->FBitmap.get());
        } else
            FBitmap = J->FBitmap;
        FHandedOut = false;
        FWidth = J->FWidth;
        FHeight = J->FHeight;
        FQuality = J->FQuality;
        FGrayscale = J->FGrayscale;
        Changed();
        return;
    }
    if (auto* B = dynamic_cast<TBitmap*>(Source)) {
        // The caller's bitmap is copied, so later changes to it do not reach this image. FData is
        // cleared so that the next save compresses this bitmap.
        auto Copy = std::unique_ptr<TBitmap>(New<TBitmap>());
        Copy->Assign(B);
        FBitmap = std::move(Copy);
        FHandedOut = false;
        FWidth = B->Width();
        FHeight = B->Height();
        FData.clear();
        Changed();
        return;
    }
    TGraphic::Assign(Source);
}

void TJPEGImage::AssignTo(TPersistent* Dest)
{
    if (auto* B = dynamic_cast<TBitmap*>(Dest)) {
        // An image holding neither bytes nor a bitmap leaves the destination at 0 by 0.
        DIBNeeded();
        if (FBitmap)
            B->Assign(FBitmap.get());
        else
            B->SetSize(0, 0);
        return;
    }
    TGraphic::AssignTo(Dest);
}

void TJPEGImage::LoadFromStream(TStream* Stream)
{
    std::vector<Byte> Data = ReadPictureBytes(Stream);
    // Decoded now, so that a bad file is refused by the load and not by a later paint.
    HBITMAP Decoded = LoadJpeg(Data.data(), Data.size());
    auto Bmp = std::unique_ptr<TBitmap>(New<TBitmap>());
    Bmp->SetHandle(Decoded);
    FData = std::move(Data);
    FWidth = Bmp->Width();
    FHeight = Bmp->Height();
    FBitmap = std::move(Bmp);
    FHandedOut = false;
    Changed();
}

void TJPEGImage::SaveToStream(TStream* Stream)
{
    JPEGNeeded();
    // An empty image writes nothing to the stream.
    if (!FData.empty())
        Stream->WriteBuffer(FData.data(), static_cast<Integer>(FData.size()));
}

void TJPEGImage::JPEGNeeded()
{
    if (FData.empty() && FBitmap && !FBitmap->Empty())
        FData = SaveJpeg(FBitmap->Handle(), FQuality, FGrayscale);
}

void TJPEGImage::DIBNeeded()
{
    if (!FBitmap && !FData.empty()) {
        auto Bmp = std::unique_ptr<TBitmap>(New<TBitmap>());
        Bmp->SetHandle(LoadJpeg(FData.data(), FData.size()));
        FBitmap = std::move(Bmp);
    }
}

TBitmap* TJPEGImage::Bitmap()
{
    DIBNeeded();
    // A use_count above 1 means a copy made by Assign shares this bitmap. A private copy keeps
    // changes made through the returned pointer from reaching that copy.
    if (FBitmap && FBitmap.use_count() > 1) {
        auto Own = std::shared_ptr<TBitmap>(New<TBitmap>());
        Own->Assign(FBitmap.get());
        FBitmap = std::move(Own);
    }
    // Assign from this image then copies the bitmap instead of sharing it.
    FHandedOut = FBitmap != nullptr;
    return FBitmap.get();
}

void TJPEGImage::Draw(TCanvas* ACanvas, const TRect& Rect)
{
    DIBNeeded();
    if (FBitmap)
        ACanvas->StretchDraw(Rect, FBitmap.get());
}
