#pragma once

// Pictures that mini-HTML names: THTMLPicture keeps the bytes of an image file and shows them,
// with frame-by-frame access to animated GIF files; THTMLPictureCache finds pictures by the
// address an IMG gave; TPictureContainer holds named pictures set up at design time; THTMLImage
// is a graphic control that shows one picture.
//
// Picture bytes come from cells, clipboards and files: every reader stays inside them, a
// damaged file leaves an empty or undecoded picture, and nothing here reads a file that is not
// a regular file of reasonable size.

#include "platform/forms/Controls.h"
#include "platform/forms/Graphics.h"
#include "platform/rtl/Collections.h"
#include "platform/rtl/Components.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Lists.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <tuple>
#include <vector>

struct TGifLayout;

using TDownLoadProgressEvent = std::function<void(TObject* Sender, DWORD Size, DWORD TotSize)>;
using TDownLoadCancelEvent = std::function<void(TObject* Sender, bool& Cancel)>;
using TDownLoadErrorEvent = std::function<void(TObject* Sender, const AnsiString& Err)>;

// The decoding errors.
inline constexpr const char* SImageInvalidFormat = "Could not load image. Invalid format";
inline constexpr const char* SImageNotLoaded = "Could not load image";

// The most bytes a picture read through a FILE:// address, LoadFromFile or a stream may take.
inline constexpr std::int64_t MaxPictureFileSize = std::int64_t(64) << 20;

// Bytes of picture files read on this thread, and still pictures decoded (tests read them).
std::int64_t PictureFileBytesRead();
std::int64_t PictureStillsDecoded();

// A picture file by the file itself, whatever name it was read by.
struct TPictureFileKey {
    bool Known = false;
    TFileIdentity File;
    bool operator<(const TPictureFileKey& O) const { return File < O.File; }
};

class THTMLPicture : public TGraphic {
public:
    THTMLPicture();
    ~THTMLPicture() override;

    void Assign(TPersistent* Source) override;

    bool Empty() const override { return FEmpty; }
    // The decoded picture's size in pixels at the picture's logical resolution; 0 when nothing
    // is decoded.
    Integer Width() const override;
    Integer Height() const override;
    void SetWidth(Integer) override {}
    void SetHeight(Integer) override {}

    // Swallows every failure: a missing, unreadable or undecodable file leaves the picture empty.
    // A file whose picture was refused for its cost (whatever name it was read by) is not priced
    // again: a metafile keeps its size and draws nothing, another picture stays empty.
    void LoadFromFile(const AnsiString& FileName);
    // Keeps the bytes and decodes them; a decoding failure is raised (the bytes stay).
    void LoadFromStream(TStream* Stream) override;
    void SaveToStream(TStream* Stream) override;
    void LoadFromClipboardFormat(UINT, const std::vector<Byte>&) override {}
    void SaveToClipboardFormat(UINT&, std::vector<Byte>&) override {}
    // An embedded resource of the raw-data type ("RCDATA"); nothing when there is none.
    void LoadFromResourceName(const void* Instance, const AnsiString& Name);
    void LoadFromResourceID(const void* Instance, Integer ResID);
    // "RES://name" and "FILE://path" load (failures leave the picture empty); any other address
    // is remembered but never fetched.
    void LoadFromURL(const AnsiString& URL);

    // Stretched: into Rect. Otherwise at Rect's top-left at the natural size for the canvas's
    // resolution.
    void Draw(TCanvas* ACanvas, const TRect& Rect) override;
    // The device pixels the picture is shown in, stretched (0 x 0, as at first: its natural size).
    // A still is decoded only as large as that needs (a JPEG at a half, a quarter or an eighth of
    // its size by the decoder's own scaling, a bitmap or PNG row by row into the size shown), and
    // decoded again, from the bytes kept, when shown larger, or at less than half the size it was
    // decoded for (the larger one given up); set it before loading to decode at that size at once.
    void ShowAt(Integer W, Integer H);

    // The animation's screen size when the file gives one, else Width/Height.
    Integer GetMaxWidth() const;
    Integer GetMaxHeight() const;
    bool IsGIFFile() const;
    // Frames of a GIF file (-1 for other files); counted once by walking the file's blocks (at
    // most MaxGifFrames of them: a file of more shows its first ones).
    Integer GetFrameCount();
    // The delay of frame n (1-based) in hundredths of a second; -1 when there is none.
    Integer GetFrameTime(Integer n);
    Integer Frame() const { return FFrame; }
    // Selects frame n and decodes it; raises on damaged frame data.
    void SetFrame(Integer n);
    void FrameNext();
    void FramePrev();
    // One animation tick (a tenth of a second); true when the picture moved to another frame.
    bool Step();
    bool GetStretched() const { return FStretch; }
    void SetStretched(bool Value) { FStretch = Value; }
    bool Stretch() const { return FStretch; }
    void SetStretch(bool Value) { FStretch = Value; }

    // The current frame's offsets inside the animation.
    Integer FrameXPos() const { return FFrameXPos; }
    Integer FrameYPos() const { return FFrameYPos; }

    const AnsiString& ID() const { return FID; }
    void SetID(const AnsiString& Value) { FID = Value; }
    const AnsiString& URL() const { return FURL; }
    bool Asynchronous() const { return FAsynchronous; }
    void SetAsynchronous(bool Value) { FAsynchronous = Value; }
    bool DownLoadBusy() const { return FBusy; }
    Integer LogPixels() const { return FLogPixels; }
    void SetLogPixels(Integer Value) { FLogPixels = Value > 0 ? Value : 96; }
    const std::vector<Byte>& Data() const { return Bytes(); }
    // Whether the picture is read and can be drawn (a metafile is read for its size only: it is
    // played when drawn, at the size it is drawn at, for the part the canvas shows).
    bool Decoded() const { return FDecoded != nullptr || FMetafile; }

    void DownLoadProgress(DWORD Size, DWORD TotSize);
    void DownLoadCancel(bool& Cancel);
    void DownLoadComplete();
    void DownLoadError(const AnsiString& Err);

    TNotifyEvent OnFrameChange;
    TDownLoadProgressEvent OnDownLoadProgress;
    TDownLoadCancelEvent OnDownLoadCancel;
    TNotifyEvent OnDownLoadComplete;
    TDownLoadErrorEvent OnDownLoadError;

protected:
    void ReadData(TStream* Stream) override;
    void WriteData(TStream* Stream) override;

private:
    void LoadPicture();
    void ForgetDecoded();
    // Draws the metafile stretched to Rect, played for the part of it the canvas shows.
    void DrawMetafile(TCanvas* ACanvas, const TRect& Rect);
    void ReadBytes(TStream* Stream);
    void ResetFrames();
    // The GIF file's frames, walked once for the bytes (every frame step and delay reads them).
    const TGifLayout& GifLayout();

    // The file's bytes, shared by every picture of the file read in the same cell.
    std::shared_ptr<const std::vector<Byte>> FShared;
    const std::vector<Byte>& Bytes() const
    {
        static const std::vector<Byte> None;
        return FShared ? *FShared : None;
    }
    // The file the bytes were read from (when they were): a refusal is remembered for it.
    TPictureFileKey FFile;
    std::unique_ptr<TGifLayout> FGifLayout;
    bool FEmpty = true;
    // A still picture of a file is shared with every other picture of the file decoded at the size.
    std::shared_ptr<TBitmap> FDecoded;
    // The size asked for by ShowAt, and the one FDecoded was decoded for (0 x 0: its own).
    Integer FShowWidth = 0, FShowHeight = 0;
    Integer FDecodedForWidth = 0, FDecodedForHeight = 0;
    // The sizes shown at whose decoding was refused, the most recent few, each with the most work
    // it was refused at (see ShowAt): bytes refused at a size are not decoded again for it for as
    // much work or less. Forgotten when the bytes change.
    struct TRefusedSize {
        Integer Width = 0, Height = 0;
        std::int64_t Budget = 0;
    };
    std::vector<TRefusedSize> FRefusedSizes;
    // Decodes the bytes (a still picture) for FShowWidth x FShowHeight into FDecoded, or takes the
    // picture of the same file decoded for that size which another keeps.
    void DecodeStillShown();
    // A metafile: its own size, and the part last played for a drawing of it (once refused for a
    // budget, it is not played again, at any size or part, for as much work or less).
    bool FMetafile = false;
    Integer FMetafileWidth = 0, FMetafileHeight = 0;
    std::unique_ptr<TBitmap> FPlayed;
    std::int64_t FPlayedRefusedAt = 0;
    TRect FPlayedPart{};
    Integer FPlayedWidth = 0, FPlayedHeight = 0;
    Integer FLogPixels = 96;
    AnsiString FID, FURL;
    bool FAsynchronous = true;
    bool FBusy = false;
    bool FStretch = false;
    Integer FFrame = 1;
    Integer FFrameCount = -1;
    Integer FFrameXPos = 0, FFrameYPos = 0;
    Integer FAnimWidth = 0, FAnimHeight = 0;
    Integer FNextFrameTime = -1;
    Integer FTicks = -1;
};

// Pictures found by the address that named them; the cache owns them.
class THTMLPictureCache : public TList {
public:
    ~THTMLPictureCache() override;
    THTMLPicture* AddPicture();
    // The first picture whose ID equals Name exactly; nullptr when none.
    THTMLPicture* FindPicture(const AnsiString& Name) const;
    THTMLPicture* GetPicture(Integer Index) const;
    // Replaces (and frees) the picture at Index.
    void SetPicture(Integer Index, THTMLPicture* Value);
    void ClearPictures();
    // Steps every picture; true when any moved to another frame.
    bool Animate();
};

class TPictureItem : public TCollectionItem {
public:
    explicit TPictureItem(TCollection* Collection);
    ~TPictureItem() override;
    void Assign(TPersistent* Source) override;

    THTMLPicture* Picture() const { return FPicture.get(); }
    void SetPicture(THTMLPicture* Value) { FPicture->Assign(Value); }
    const AnsiString& Name() const { return FName; }
    void SetName(const AnsiString& Value) { FName = Value; }
    Integer Tag() const { return FTag; }
    void SetTag(Integer Value) { FTag = Value; }

private:
    std::unique_ptr<THTMLPicture> FPicture;
    AnsiString FName;
    Integer FTag = 0;
};

class TPictureCollection : public TOwnedCollection {
public:
    explicit TPictureCollection(TComponent* AOwner);
    TPictureItem* Add() { return static_cast<TPictureItem*>(TCollection::Add()); }
    TPictureItem* Insert(Integer Index) { return static_cast<TPictureItem*>(TCollection::Insert(Index)); }
    TPictureItem* Items(Integer Index) const { return static_cast<TPictureItem*>(TCollection::Items(Index)); }
    bool Animate();
};

class TPictureContainer : public TComponent {
public:
    explicit TPictureContainer(TComponent* AOwner);
    ~TPictureContainer() override;

    TPictureCollection* Items() const { return FItems.get(); }
    // "1.0.0.0"; setting it changes nothing.
    AnsiString Version() const;
    void SetVersion(const AnsiString&) {}
    // The picture of the first item whose Name equals Name without regard to ASCII case.
    virtual THTMLPicture* FindPicture(const AnsiString& Name);

private:
    std::unique_ptr<TPictureCollection> FItems;
};

enum TPicturePosition { bpTopLeft, bpTopRight, bpBottomLeft, bpBottomRight, bpCenter, bpTiled, bpStretched };

class THTMLImage : public TGraphicControl {
public:
    explicit THTMLImage(TComponent* AOwner);
    ~THTMLImage() override;

    THTMLPicture* HTMLPicture() const { return FHTMLPicture.get(); }
    void SetHTMLPicture(THTMLPicture* Value);
    TPicturePosition PicturePosition() const { return FPicturePosition; }
    void SetPicturePosition(TPicturePosition Value);

    TDownLoadErrorEvent OnDownLoadError;
    TNotifyEvent OnDownLoadComplete;
    TDownLoadCancelEvent OnDownLoadCancel;
    TDownLoadProgressEvent OnDownLoadProgress;

    void Loaded() override;
    void Paint() override;

private:
    std::unique_ptr<THTMLPicture> FHTMLPicture;
    TPicturePosition FPicturePosition = bpTopLeft;
};
