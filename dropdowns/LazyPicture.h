#pragma once

// A picture file (BMP, JPEG, icon or metafile) shown in a list of pictures, scaled down to fit a bound:
// its size is read from the file's header when it is added, and its pixels are decoded when it is first
// drawn, once, straight into the scaled size (a metafile's records played into it). The decoded pictures of
// the program share a cache of bounded size: the ones drawn least recently give their pixels up first (and
// are decoded again should they be drawn again), so a list of thousands of pictures holds the pixels of those
// on the screen and a few more.

#include "platform/forms/Graphics.h"
#include "platform/rtl/Types.h"

#include <list>
#include <memory>

class TLazyPicture {
public:
    // The side a picture is scaled down to fit (keeping its proportions); smaller ones keep
    // their size.
    static constexpr Integer DefaultBound = 128;

    // The picture in the file at Path, or nullptr: a BMP or JPEG file whose header gives a size
    // (a BMP whose file could hold the pixels it claims), an icon file, of whose images the
    // one that best fits Bound is shown, or a metafile (.emf, .wmf) whose file could hold the
    // records it claims, of at most 100,000 records. Pictures other than JPEGs (decoded at a reduced size)
    // are refused beyond 4096 x 4096 pixels.
    static std::shared_ptr<TLazyPicture> FromFile(const AnsiString& Path, Integer Bound = DefaultBound);
    // Whether FromFile reads files of this extension (with or without its dot, any case).
    static bool Reads(const AnsiString& Extension);

    ~TLazyPicture();
    TLazyPicture(const TLazyPicture&) = delete;
    TLazyPicture& operator=(const TLazyPicture&) = delete;

    // The size it is shown at.
    Integer Width() const { return FWidth; }
    Integer Height() const { return FHeight; }
    // The size the file gives.
    Integer FileWidth() const { return FFileWidth; }
    Integer FileHeight() const { return FFileHeight; }
    // Draws it with its top-left corner at X, Y; a file that does not decode draws nothing (and
    // is not read again at this size, by this picture or another of the same file, until the
    // file changes: its size or time of change).
    void Draw(TCanvas* Canvas, Integer X, Integer Y);
    // The scaled pixels, decoded when needed; nullptr when the file does not decode. The bitmap
    // stays the picture's until the cache takes it back: copy it to keep it.
    TBitmap* Bitmap();
    // Whether its pixels are held now.
    bool Decoded() const { return FScaled != nullptr; }
    bool Failed() const { return FFailed; }

    // The cache: pixels held by all pictures, and the most it holds (beside the picture drawn
    // last, which it always holds).
    static Int64 CachedPixels();
    static Int64 CacheLimit();
    static void SetCacheLimit(Int64 Pixels);
    // Pictures decoded since the program started (a picture given up and decoded again counts
    // twice).
    static Int64 DecodeCount();
    // Pixels decoded since the program started, at the size decoded (a JPEG at the decoder's
    // reduced size, the others straight at the size shown).
    static Int64 DecodedPixels();
    // Metafile records played into pictures since the program started. A metafile plays only
    // as many of its first records as drawing them into its size shown affords (priced as every
    // play is), so that a file of many records draws the beginning of its drawing at a cost
    // bounded by its size shown, and an ordinary drawing shows whole.
    static Int64 MetafileRecordsPlayed();
    // Bytes read from picture files since the program started.
    static Int64 BytesRead();

private:
    TLazyPicture() = default;
    void Decode();
    // Each false when the file could not be opened or read (which says nothing of its bytes),
    // else true, whether its bytes decoded or were refused.
    bool DecodeImage();
    bool DecodeMetafile();
    // The size a picture of W x H is shown at: at most Bound on each side, proportions kept.
    static void ShownSize(Integer W, Integer H, Integer Bound, Integer& ShownW, Integer& ShownH);
    // Puts the decoded pixels into the cache.
    void Hold();
    void Release();

    enum TKind { kBmp, kJpeg, kIcon, kMetafile };
    AnsiString FPath;
    TKind FKind = kBmp;
    // Of an icon: the image shown.
    Int64 FEntryOffset = 0, FEntryBytes = 0;
    Integer FEntryBits = 0;
    Integer FBound = DefaultBound;
    Integer FFileWidth = 0, FFileHeight = 0;
    Integer FWidth = 0, FHeight = 0;
    std::unique_ptr<TBitmap> FScaled;
    bool FFailed = false;
    bool FInCache = false;
    std::list<TLazyPicture*>::iterator FCacheEntry;
};
