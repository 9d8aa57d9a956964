/*
 * Handles OLE drag and drop for a grid, both as the target and as the source. On the target side,
 * each incoming data object is read through TEnumFormats: DragEnter records which formats are
 * present and whether the drag is let in, DragOver and Drop share OfferedEffect to choose the
 * effect, and Drop hands exactly one payload to the virtual Drop* hooks. On the source side,
 * TSourceDataObject serves its text, UTF-16 text, RTF, column index and cell stream as HGLOBAL
 * blocks, and TSourceEnumFormatEtc lists those formats. The RTF flag is shared by both sides and
 * gates RTF in each direction. Column and cell blocks begin with a little-endian 32-bit value that
 * the reader checks against the block size.
 */
#include "RudUvud/support/VadDD.h"

#include "platform/rtl/Strings.h"

#include <algorithm>
#include <cstring>

namespace {

// Process-wide switch read by DragEnter, Drop and QueryGetData: while it is false, RTF is neither
// taken from a drop nor offered from a drag.
bool GRTFAware = false;

// A failed registration returns 0, and each caller caches its id in a function-local static, so
// the result of the first call is kept for the rest of the process.
UINT Registered(const char* Name)
{
    // Registration needs no open clipboard, so another program holding it open cannot leave
    // the ids at 0 (which would make the three formats indistinguishable).
    return RegisterClipboardFormat(Name);
}

// Little-endian read of exactly four bytes, so the caller must guarantee they exist; bytes 0A 00
// 00 00 give 10.
std::uint32_t ReadU32(const std::uint8_t* P)
{
    return std::uint32_t(P[0]) | std::uint32_t(P[1]) << 8 | std::uint32_t(P[2]) << 16 |
           std::uint32_t(P[3]) << 24;
}

// Inverse of ReadU32: 10 is written as 0A 00 00 00.
void WriteU32(std::uint8_t* P, std::uint32_t V)
{
    P[0] = std::uint8_t(V);
    P[1] = std::uint8_t(V >> 8);
    P[2] = std::uint8_t(V >> 16);
    P[3] = std::uint8_t(V >> 24);
}

// A zero-filled block of Size bytes with Fill writing into it; nullptr when allocation fails.
template <class F> HGLOBAL MakeBlock(std::size_t Size, F Fill)
{
    // GMEM_ZEROINIT means a block sized one past a string already ends in NUL, so Fill never
    // writes the terminator.
    HGLOBAL H = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | 0x2000 /* GMEM_DDESHARE */, Size);
    if (!H)
        return nullptr;
    auto* P = static_cast<std::uint8_t*>(GlobalLock(H));
    // A block that cannot be locked is freed here, so the caller gets nullptr and nothing leaks.
    if (!P) {
        GlobalFree(H);
        return nullptr;
    }
    // Fill must stay within Size bytes; the block is unlocked before it is handed on, as the
    // receiver expects.
    Fill(P);
    GlobalUnlock(H);
    return H;
}

TPoint ToPoint(POINTL Pt)
{
    // The coordinates are copied unchanged; no conversion to client coordinates happens here.
    return TPoint{Pt.X, Pt.Y};
}

// The reader of a drag, or none when the object cannot be read (its enumerator missing): such
// a drag offers nothing instead of failing inside the drag loop.
std::unique_ptr<TEnumFormats> ReaderFor(IDataObject* Data)
{
    // SetDataObject throws EAssertionFailed when the object yields no format enumerator; that is
    // turned into a null reader here.
    try {
        return std::make_unique<TEnumFormats>(Data);
    } catch (const EAssertionFailed&) {
        return nullptr;
    }
}

} // namespace

Byte DropFormatsByte(TDropFormats Formats)
{
    // Bit n is set for the format whose ordinal is n, so a set holding only the format with
    // ordinal 2 gives 4.
    Byte B = 0;
    for (int F = dfText; F <= dfGridCells; ++F)
        if (Formats.Contains(TDropFormat(F)))
            B |= Byte(1u << F);
    return B;
}

UINT CF_RTFFormat()
{
    // The function-local static registers the format once, on first use, and every later call
    // returns the cached id.
    static const UINT Id = Registered("Rich Text Format");
    return Id;
}

UINT CF_GridColumn()
{
    static const UINT Id = Registered("Grid Column");
    return Id;
}

UINT CF_GridCells()
{
    static const UINT Id = Registered("TDidAririzEvar Cells");
    return Id;
}

UINT CF_URLFormat()
{
    static const UINT Id = Registered("UniformResourceLocator");
    return Id;
}

void SetRTFAware(bool Flag)
{
    GRTFAware = Flag;
}

bool RTFAware()
{
    return GRTFAware;
}

TShiftState KeyStateToShift(DWORD KeyState)
{
    // Only the Ctrl, Shift and Alt flags are mapped; mouse-button bits are ignored.
    TShiftState S;
    if (KeyState & MK_CONTROL)
        S.Include(ssCtrl);
    if (KeyState & MK_SHIFT)
        S.Include(ssShift);
    if (KeyState & MK_ALT)
        S.Include(ssAlt);
    return S;
}

// Ctrl forces copy; without Ctrl, move is preferred when allowed. Allowed COPY|MOVE with no Ctrl
// gives MOVE; Allowed MOVE with Ctrl gives COPY, which is not allowed, so NONE; Allowed COPY with
// no Ctrl gives COPY.
DWORD StandardEffect(TShiftState Shift, DWORD Allowed)
{
    DWORD Effect = DROPEFFECT_COPY;
    if (!Shift.Contains(ssCtrl) && (Allowed & DROPEFFECT_MOVE))
        Effect = DROPEFFECT_MOVE;
    // The target picks among the effects the source allows.
    return (Allowed & Effect) ? Effect : DROPEFFECT_NONE;
}

// Answers only IUnknown and the interface that Iid() names, adding a reference the caller must
// release; any other request clears *object and returns E_NOINTERFACE.
template <class Interface> HRESULT TInterfacedObject<Interface>::QueryInterface(REFIID riid, void** object)
{
    if (!object)
        return E_POINTER;
    if (riid == IID_IUnknown || riid == Iid()) {
        *object = static_cast<Interface*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

// Each specialization ties the template to one interface's IID; because the template body lives in
// this file, the explicit instantiations below generate it for the four interfaces used.
template <> const IID& TInterfacedObject<IDropTarget>::Iid()
{
    return IID_IDropTarget;
}
template <> const IID& TInterfacedObject<IDropSource>::Iid()
{
    return IID_IDropSource;
}
template <> const IID& TInterfacedObject<IDataObject>::Iid()
{
    return IID_IDataObject;
}
template <> const IID& TInterfacedObject<IEnumFORMATETC>::Iid()
{
    return IID_IEnumFORMATETC;
}

template class TInterfacedObject<IDropTarget>;
template class TInterfacedObject<IDropSource>;
template class TInterfacedObject<IDataObject>;
template class TInterfacedObject<IEnumFORMATETC>;

// ---- TDAEDropTarget --------------------------------------------------------------------------------

HRESULT TDAEDropTarget::DragEnter(IDataObject* data, DWORD keyState, POINTL, DWORD* effect)
{
    // Both are reset on every enter, so a previous drag's verdict never carries over; a drag whose
    // reader cannot be built stays refused with no formats.
    DropAllowed = false;
    OfferedFormats = TDropFormats();
    if (auto Reader = data ? ReaderFor(data) : nullptr) {
        const bool Text = Reader->HasText(), File = Reader->HasFile(), RTF = Reader->HasRTF(),
                   Col = Reader->HasCol(), URL = Reader->HasURL(), Cells = Reader->HasGridCells();
        // The cell stream is let in whatever the Allow flags say; RTF needs the global RTF flag as
        // well as AllowText.
        DropAllowed = (Text && AllowText) || (File && AllowFiles) || (RTF && GRTFAware && AllowText) ||
                      (Col && AllowColumns) || (URL && AllowURLs) || Cells;
        // Every format present is recorded, accepted or not, so DragMouseMove sees the full offer.
        const std::pair<bool, TDropFormat> Present[] = {{Text, dfText}, {File, dfFile}, {RTF, dfRTF},
                                                        {Col, dfCol},   {URL, dfURL},   {Cells, dfGridCells}};
        for (const auto& [Has, Format] : Present)
            if (Has)
                OfferedFormats.Include(Format);
    }
    // On entry, effect holds what the source allows; it is replaced by the effect chosen.
    if (effect)
        *effect = OfferedEffect(keyState, *effect);
    // Runs after DropAllowed and OfferedFormats are set, so an override can read them.
    DragMouseEnter();
    return S_OK;
}

HRESULT TDAEDropTarget::DragOver(DWORD keyState, POINTL pt, DWORD* effect)
{
    // A null effect counts as nothing allowed, which yields NONE.
    DWORD E = OfferedEffect(keyState, effect ? *effect : DROPEFFECT_NONE);
    bool Accept = E != DROPEFFECT_NONE;
    // Accept is passed by reference, so an override can refuse this point and force NONE even when
    // OfferedEffect chose an effect.
    DragMouseMove(ToPoint(pt), Accept, OfferedFormats);
    if (!Accept)
        E = DROPEFFECT_NONE;
    if (effect)
        *effect = E;
    return S_OK;
}

DWORD TDAEDropTarget::OfferedEffect(DWORD keyState, DWORD Allowed) const
{
    if (!DropAllowed)
        return DROPEFFECT_NONE;
    // Files and links are only ever copied, so the target shows copy for them even without Ctrl; a
    // link that comes with the cell stream is not treated this way. For example, a file list
    // offered with AllowFiles while the source allows COPY|MOVE gives COPY.
    const bool ReadOnly =
        (OfferedFormats.Contains(dfFile) && AllowFiles) ||
        (OfferedFormats.Contains(dfURL) && AllowURLs && !OfferedFormats.Contains(dfGridCells));
    return ReadOnly ? (Allowed & DROPEFFECT_COPY) : StandardEffect(KeyStateToShift(keyState), Allowed);
}

HRESULT TDAEDropTarget::DragLeave()
{
    // No state is cleared here; the next DragEnter resets it.
    DragMouseLeave();
    return S_OK;
}

HRESULT TDAEDropTarget::Drop(IDataObject* data, DWORD keyState, POINTL pt, DWORD* effect)
{
    // The allowed set is saved before clearing, so every early return reports NONE.
    const DWORD Allowed = effect ? *effect : DROPEFFECT_NONE;
    if (effect)
        *effect = DROPEFFECT_NONE;
    // DropAllowed is the verdict from DragEnter.
    if (!DropAllowed || !data)
        return S_OK;
    // The object passed to Drop is read again here, not the one seen at DragEnter.
    auto Reader = ReaderFor(data);
    if (!Reader)
        return S_OK;
    const TPoint P = ToPoint(pt);
    bool Taken = false;
    // A link lands once, as a link: its text is not dropped a second time as text.
    const bool Link = Reader->HasURL() && AllowURLs;
    // Links and files are only read: taken, they leave the offering program what it offered.
    bool ReadOnlyTaken = false;
    // Each payload lands only while its kind is accepted: a drag let in for one kind (a file
    // list, the cell stream) never brings another kind the target refuses along with it. The
    // cell stream is accepted whatever the flags say.
    if (Reader->HasCol()) {
        // A column drag is handled alone: nothing else is tried, even when DropCol refuses it.
        Taken = DropCol(P, Reader->Col());
    } else {
        // One drop lands one payload: the richest one taken ends it (a link written over the
        // first cell of a block that has just landed would leave neither what was dragged nor
        // the link). The cell stream first; else a file list, then RTF or text; a link only when
        // nothing else was taken.
        if (Reader->HasGridCells()) {
            // When the cell format is advertised but no stream can be read, neither files nor text
            // are tried; only a link can still land.
            if (std::unique_ptr<TMemoryStream> S = Reader->Stream())
                Taken = DropStream(P, S.get());
        } else {
            if (Reader->HasFile() && AllowFiles) {
                // SomeFiles reads the entry the cursor is on without searching for it.
                TStringList Files;
                if (Reader->SomeFiles(&Files) && DropFiles(P, &Files))
                    Taken = ReadOnlyTaken = true;
            }
            // Text that holds a NUL is not taken cut at it (a moving source would lose the rest).
            if (!Taken && GRTFAware && Reader->HasRTF() && AllowText)
                Taken = !Reader->SomeTextCut(CF_RTFFormat()) && DropRTF(P, Reader->RTF());
            else if (!Taken && Reader->HasText() && AllowText && !Link)
                Taken = !Reader->SomeTextCut(CF_TEXT) && DropText(P, Reader->Text());
        }
        // A link whose text or link block holds a NUL is not taken cut at it either.
        if (!Taken && Link && !Reader->SomeTextCut(CF_TEXT) && !Reader->SomeTextCut(CF_URLFormat())) {
            // Reached only when no other payload landed, so the link never overwrites one.
            if (DropURL(P, Reader->Text()))
                Taken = ReadOnlyTaken = true;
        }
    }
    // A link or a file is copied: the program that offered it keeps it (a file manager told
    // "move" deletes the file), whatever it allowed. Any other payload is answered as the drag
    // was while it moved over the grid: a drag that offered a link was shown a copy.
    if (effect && Taken)
        *effect = ReadOnlyTaken ? (Allowed & DROPEFFECT_COPY) : OfferedEffect(keyState, Allowed);
    // Always S_OK; a refusal is reported through *effect staying NONE.
    return S_OK;
}

// Each default hook refuses or does nothing; a derived target overrides the ones it accepts.
bool TDAEDropTarget::DropText(TPoint, const AnsiString&)
{
    return false;
}
bool TDAEDropTarget::DropStream(TPoint, TMemoryStream*)
{
    return false;
}
bool TDAEDropTarget::DropCol(TPoint, Integer)
{
    return false;
}
bool TDAEDropTarget::DropRTF(TPoint, const AnsiString&)
{
    return false;
}
bool TDAEDropTarget::DropFiles(TPoint, TStrings*)
{
    return false;
}
bool TDAEDropTarget::DropURL(TPoint, const AnsiString&)
{
    return false;
}
void TDAEDropTarget::DragMouseMove(TPoint, bool&, TDropFormats) {}
void TDAEDropTarget::DragMouseEnter() {}
void TDAEDropTarget::DragMouseLeave() {}

// ---- TDAEDropSource ----------------------------------------------------------------------------------

HRESULT TDAEDropSource::QueryContinueDrag(BOOL escapePressed, DWORD keyState)
{
    // Escape cancels even when the button is up; releasing the left button without Escape drops,
    // and only that path calls DragDropStop.
    HRESULT Result = S_OK;
    if (escapePressed) {
        Result = DRAGDROP_S_CANCEL;
    } else if (!(keyState & MK_LBUTTON)) {
        DragDropStop();
        Result = DRAGDROP_S_DROP;
    }
    // Called on every poll, including the one that ends the drag.
    QueryDrag();
    return Result;
}

HRESULT TDAEDropSource::GiveFeedback(DWORD effect)
{
    // Remembered so RunDrag reports a cancel when the last feedback was NONE.
    TargetRefused = effect == DROPEFFECT_NONE;
    CurrentEffect(effect);
    // OLE shows its standard cursors.
    return DRAGDROP_S_USEDEFAULTCURSORS;
}

void TDAEDropSource::DragDropStop() {}
void TDAEDropSource::CurrentEffect(DWORD) {}
void TDAEDropSource::QueryDrag() {}

// ---- TSourceDataObject -----------------------------------------------------------------------------

TSourceDataObject::TSourceDataObject(const AnsiString& Text, const AnsiString& RTF, Integer Column,
                                     TMemoryStream* Cells)
    : SourceText(Text), SourceRTF(RTF), SourceColumn(Column), SourceCells(Cells)
{
}

HRESULT TSourceDataObject::QueryGetData(FORMATETC* format)
{
    // The medium is compared by equality, so a request naming several mediums, such as
    // TYMED_HGLOBAL|TYMED_ISTREAM, is refused.
    if (!format || format->dwAspect != DVASPECT_CONTENT || format->tymed != TYMED_HGLOBAL)
        return DV_E_FORMATETC;
    const UINT F = format->cfFormat;
    // An empty text offers none of the three text formats, even when RTF is set.
    if (!SourceText.empty() && (F == CF_TEXT || F == CF_UNICODETEXT || (GRTFAware && F == CF_RTFFormat())))
        return S_OK;
    if (SourceCells && F == CF_GridCells())
        return S_OK;
    // A column of -1 means no column format.
    if (SourceColumn != -1 && F == CF_GridColumn())
        return S_OK;
    return DV_E_FORMATETC;
}

HRESULT TSourceDataObject::GetData(FORMATETC* format, STGMEDIUM* medium)
{
    if (!medium)
        return E_POINTER;
    *medium = STGMEDIUM{};
    if (QueryGetData(format) != S_OK)
        return DV_E_FORMATETC;
    const UINT F = format->cfFormat;
    HGLOBAL H = nullptr;
    if (F == CF_TEXT) {
        // One byte past the string, left zero by the allocation, terminates the text.
        H = MakeBlock(SourceText.size() + 1,
                      [&](std::uint8_t* P) { std::memcpy(P, SourceText.data(), SourceText.size()); });
    } else if (F == CF_UNICODETEXT) {
        // SourceText is read as UTF-8 and written as UTF-16 little-endian: "é" becomes the unit
        // 0x00E9, giving the block E9 00 00 00 with its zero terminator.
        const WideString W = UTF8Decode(SourceText);
        H = MakeBlock(2 * (W.size() + 1), [&](std::uint8_t* P) {
            for (std::size_t I = 0; I < W.size(); ++I) {
                P[2 * I] = std::uint8_t(W[I]);
                P[2 * I + 1] = std::uint8_t(W[I] >> 8);
            }
        });
    } else if (F == CF_RTFFormat()) {
        // An empty RTF string delivers an empty text.
        H = MakeBlock(SourceRTF.size() + 1,
                      [&](std::uint8_t* P) { std::memcpy(P, SourceRTF.data(), SourceRTF.size()); });
    } else if (F == CF_GridColumn()) {
        // Read back by SomeInt as four little-endian bytes.
        H = MakeBlock(4, [&](std::uint8_t* P) { WriteU32(P, std::uint32_t(SourceColumn)); });
    } else if (F == CF_GridCells()) {
        // A length prefix, then the stream's bytes: a 10-byte stream gives a 14-byte block
        // starting 0A 00 00 00, which SomeStream reverses.
        const std::size_t N = std::size_t(SourceCells->Size());
        H = MakeBlock(N + 4, [&](std::uint8_t* P) {
            WriteU32(P, std::uint32_t(N));
            if (N)
                std::memcpy(P + 4, SourceCells->Memory(), N);
        });
    }
    // A failed allocation is reported as a format error.
    if (!H)
        return DV_E_FORMATETC;
    medium->tymed = TYMED_HGLOBAL;
    medium->hGlobal = H;
    return S_OK;
}

// Only GetData serves data; GetDataHere and SetData always refuse.
HRESULT TSourceDataObject::GetDataHere(FORMATETC*, STGMEDIUM*)
{
    return DV_E_FORMATETC;
}

HRESULT TSourceDataObject::GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out)
{
    // Leaves the caller with no target device.
    if (out)
        out->ptd = nullptr;
    return E_NOTIMPL;
}

HRESULT TSourceDataObject::SetData(FORMATETC*, STGMEDIUM*, BOOL)
{
    return DV_E_FORMATETC;
}

HRESULT TSourceDataObject::EnumFormatEtc(DWORD direction, IEnumFORMATETC** enumerator)
{
    if (!enumerator)
        return E_POINTER;
    *enumerator = nullptr;
    // Only the formats one can get are enumerated.
    if (direction != DATADIR_GET)
        return E_NOTIMPL;
    // The three text formats are always listed, even for an empty text; QueryGetData still decides
    // what GetData actually serves.
    auto* E = new TSourceEnumFormatEtc;
    E->WithColumn = SourceColumn != -1;
    E->WithCells = SourceCells != nullptr;
    *enumerator = E;
    return S_OK;
}

HRESULT TSourceDataObject::DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*)
{
    return OLE_E_ADVISENOTSUPPORTED;
}

HRESULT TSourceDataObject::DUnadvise(DWORD)
{
    return OLE_E_ADVISENOTSUPPORTED;
}

HRESULT TSourceDataObject::EnumDAdvise(IEnumSTATDATA** enumerator)
{
    if (enumerator)
        *enumerator = nullptr;
    return OLE_E_ADVISENOTSUPPORTED;
}

// ---- TSourceEnumFormatEtc ----------------------------------------------------------------------------

FORMATETC TSourceEnumFormatEtc::Entry(ULONG Index) const
{
    // Indices 0 to 2 are the text formats; the last entry is the cell format when WithCells is
    // set, and any other entry past the text formats is the column format.
    FORMATETC F;
    switch (Index) {
    case 0:
        F.cfFormat = CF_TEXT;
        break;
    case 1:
        F.cfFormat = CF_UNICODETEXT;
        break;
    case 2:
        F.cfFormat = CF_RTFFormat();
        break;
    default:
        F.cfFormat = (Index == Count() - 1 && WithCells) ? CF_GridCells() : CF_GridColumn();
        break;
    }
    return F;
}

HRESULT TSourceEnumFormatEtc::Next(ULONG celt, FORMATETC* rgelt, ULONG* fetched)
{
    ULONG N = 0;
    // With 5 entries, position 3 and celt 4, two are fetched, the result is S_FALSE and the
    // position ends at 5; a null rgelt fetches nothing.
    while (N < celt && EnumPosition < Count() && rgelt) {
        rgelt[N++] = Entry(EnumPosition);
        ++EnumPosition;
    }
    if (fetched)
        *fetched = N;
    return N == celt ? S_OK : S_FALSE;
}

HRESULT TSourceEnumFormatEtc::Skip(ULONG celt)
{
    // Comparing against the remaining count avoids overflow on a huge celt: with Count 5, position
    // 4 and celt 3, the position clamps to 5 and S_FALSE is returned.
    if (celt > Count() - EnumPosition) {
        EnumPosition = Count();
        return S_FALSE;
    }
    EnumPosition += celt;
    return S_OK;
}

HRESULT TSourceEnumFormatEtc::Reset()
{
    EnumPosition = 0;
    return S_OK;
}

HRESULT TSourceEnumFormatEtc::Clone(IEnumFORMATETC** enumerator)
{
    if (!enumerator)
        return E_POINTER;
    // The clone copies the cursor, so the two enumerators then advance independently.
    auto* E = new TSourceEnumFormatEtc;
    E->EnumPosition = EnumPosition;
    E->WithColumn = WithColumn;
    E->WithCells = WithCells;
    *enumerator = E;
    return S_OK;
}

// ---- TEnumFormats ------------------------------------------------------------------------------------

TEnumFormats::TEnumFormats(IDataObject* DataObject) : FFiles(std::make_unique<TStringList>())
{
    // The custom formats are registered before any query, so HasFormat compares against real ids.
    CF_RTFFormat();
    CF_GridColumn();
    CF_GridCells();
    CF_URLFormat();
    SetDataObject(DataObject);
}

TEnumFormats::~TEnumFormats() = default;

void TEnumFormats::SetDataObject(IDataObject* Value)
{
    // The old enumerator is released and the new object shared before validity is cleared; a null
    // Value leaves the reader with nothing to enumerate.
    FEnum = OlePtr<IEnumFORMATETC>();
    FDataObject = OlePtr<IDataObject>::Share(Value);
    FValid = false;
    FSteps = 0;
    if (!Value)
        return;
    // Thrown so that ReaderFor turns an unreadable object into no reader at all.
    if (Value->EnumFormatEtc(DATADIR_GET, FEnum.out()) != S_OK || !FEnum)
        throw EAssertionFailed("Cannot get the format enumerator");
    FEnum->Reset();
}

bool TEnumFormats::Reset()
{
    FValid = false;
    FSteps = 0;
    // Without an enumerator this returns false, and HasFormat then reports the format absent.
    return FEnum && FEnum->Reset() == S_OK;
}

bool TEnumFormats::Next()
{
    ++FSteps;
    ULONG Fetched = 0;
    // FValid says whether FFormat holds a fetched entry; Handle and Block read FFormat only while
    // it is true.
    FValid = FEnum && FEnum->Next(1, &FFormat, &Fetched) == S_OK && Fetched == 1;
    return FValid;
}

// On success the cursor is left on the matching entry, so a Block call right after reads that
// format with its advertised medium.
bool TEnumFormats::HasFormat(UINT Format)
{
    if (!Reset())
        return false;
    // A hostile enumerator that never ends is cut off.
    for (int Guard = 0; Guard < 4096 && Next(); ++Guard)
        if (FFormat.cfFormat == Format)
            return true;
    // A failed search leaves no stale entry for Block or Handle to read.
    FValid = false;
    return false;
}

HGLOBAL TEnumFormats::Handle(DWORD Tymed)
{
    // The entry must advertise every bit of Tymed; only an HGLOBAL with no release owner is
    // returned, and ownership passes to the caller, while any other medium is released and
    // refused.
    if (!FValid || !FDataObject || (FFormat.tymed & Tymed) != Tymed)
        return nullptr;
    FORMATETC F = FFormat;
    F.tymed = Tymed;
    STGMEDIUM M;
    if (FDataObject->GetData(&F, &M) != S_OK)
        return nullptr;
    if (M.tymed != TYMED_HGLOBAL || M.pUnkForRelease) {
        ReleaseStgMedium(&M);
        return nullptr;
    }
    return M.hGlobal;
}

std::optional<std::vector<std::uint8_t>> TEnumFormats::Block()
{
    // The whole GlobalSize is copied, which may exceed what the source wrote, and the medium is
    // released, so the caller owns only the copy; a block that cannot be locked gives nullopt.
    if (!FValid || !FDataObject || !(FFormat.tymed & TYMED_HGLOBAL))
        return std::nullopt;
    FORMATETC F = FFormat;
    F.tymed = TYMED_HGLOBAL;
    STGMEDIUM M;
    if (FDataObject->GetData(&F, &M) != S_OK)
        return std::nullopt;
    std::optional<std::vector<std::uint8_t>> Bytes;
    if (M.tymed == TYMED_HGLOBAL && M.hGlobal) {
        const std::size_t Size = GlobalSize(M.hGlobal);
        if (const auto* P = static_cast<const std::uint8_t*>(GlobalLock(M.hGlobal))) {
            Bytes.emplace(P, P + Size);
            GlobalUnlock(M.hGlobal);
        }
    }
    ReleaseStgMedium(&M);
    return Bytes;
}

Integer TEnumFormats::SomeInt(UINT Format)
{
    // Returns -1 when the format is absent or its block is shorter than four bytes.
    if (!HasFormat(Format))
        return -1;
    const auto B = Block();
    if (!B || B->size() < 4)
        return -1;
    return Integer(ReadU32(B->data()));
}

std::unique_ptr<TMemoryStream> TEnumFormats::SomeStream(UINT Format)
{
    if (!HasFormat(Format))
        return nullptr;
    const auto B = Block();
    if (!B || B->size() < 4)
        return nullptr;
    // The size was checked to be at least 4, so the subtraction cannot wrap. A 14-byte block with
    // prefix 10 is accepted and prefix 11 refused; bytes past the count are ignored.
    const std::uint32_t N = ReadU32(B->data());
    if (N > B->size() - 4)
        return nullptr; // the count runs past the block
    auto S = std::make_unique<TMemoryStream>();
    if (N)
        S->Write(B->data() + 4, Integer(N));
    // Rewound so the consumer reads the cells from the start.
    S->SetPosition(0);
    return S;
}

AnsiString TEnumFormats::SomeText(UINT Format)
{
    if (!HasFormat(Format))
        return AnsiString();
    const auto B = Block();
    if (!B)
        return AnsiString();
    const auto* P = reinterpret_cast<const char*>(B->data());
    if (B->empty())
        return AnsiString(); // a block of no bytes at all holds no text
    // The text ends at the first NUL, or at the block's end when there is none.
    const void* Nul = std::memchr(P, 0, B->size());
    const std::size_t Len = Nul ? std::size_t(static_cast<const char*>(Nul) - P) : B->size();
    return AnsiString(P, Len);
}

bool TEnumFormats::SomeTextCut(UINT Format)
{
    if (!HasFormat(Format))
        return false;
    const auto B = Block();
    if (!B)
        return false;
    return TextCutAtZero(B->data(), B->size());
}

// True only when a non-zero byte follows the first NUL: "ab\0c" gives true, "ab\0\0" gives false,
// and a block with no NUL gives false.
bool TextCutAtZero(const void* Data, std::size_t Size)
{
    const auto* P = static_cast<const std::uint8_t*>(Data);
    const auto* Nul = std::find(P, P + Size, std::uint8_t(0));
    return std::any_of(Nul, P + Size, [](std::uint8_t C) { return C != 0; });
}

bool TEnumFormats::SomeFiles(TStrings* List)
{
    FFiles->Clear();
    if (List)
        List->Clear();
    const auto B = Block();
    // DROPFILES layout: the offset of the name list sits at byte 0 and the wide flag at byte 16.
    constexpr std::size_t HeaderSize = 20; // pFiles, pt, fNC, fWide
    if (!B || B->size() < HeaderSize)
        return false;
    const std::uint8_t* Data = B->data();
    const std::size_t Size = B->size();
    std::size_t At = ReadU32(Data);
    const bool Wide = ReadU32(Data + 16) != 0;
    // The list must start past the header and inside the block; an offset equal to the size yields
    // no names, so false.
    if (At < HeaderSize || At > Size)
        return false;
    while (At < Size) {
        if (Wide) {
            WideString Name;
            std::size_t I = At;
            bool Ended = false;
            // Units are read as little-endian byte pairs; an odd trailing byte is never read. Each
            // name is stored as UTF-8.
            for (; I + 1 < Size; I += 2) {
                const char16_t C = char16_t(Data[I] | Data[I + 1] << 8);
                if (C == 0) {
                    Ended = true;
                    break;
                }
                Name.push_back(C);
            }
            if (!Ended || Name.empty())
                break; // the terminating empty name, or a name cut off by the block's end
            FFiles->Add(UTF8Encode(Name));
            At = I + 2;
        } else {
            // A name with no NUL before the block's end is dropped and ends the list.
            const void* Nul = std::memchr(Data + At, 0, Size - At);
            if (!Nul)
                break;
            const std::size_t Len = std::size_t(static_cast<const std::uint8_t*>(Nul) - (Data + At));
            if (Len == 0)
                break;
            FFiles->Add(AnsiString(reinterpret_cast<const char*>(Data + At), Len));
            At += Len + 1;
        }
    }
    if (List)
        List->Assign(FFiles.get());
    return FFiles->Count() > 0;
}

// ---- Starting drags ------------------------------------------------------------------------------------

namespace {

HRESULT RunDrag(TDAEDropSource* Source, TSourceDataObject* Data, DWORD OkEffects, DWORD& Effect)
{
    // Hold keeps the data object referenced for the whole DoDragDrop call.
    OlePtr<IDataObject> Hold(Data);
    const HRESULT Result = DoDragDrop(Data, Source, OkEffects, &Effect);
    // When the last feedback was NONE, cancel is returned whatever DoDragDrop reported.
    if (Source && Source->TargetRefused)
        return DRAGDROP_S_CANCEL;
    return Result;
}

} // namespace

HRESULT StartTextDoDragDrop(TDAEDropSource* Source, const AnsiString& Text, const AnsiString& RTF,
                            TMemoryStream* Cells, DWORD OkEffects, DWORD& Effect)
{
    // A column of -1 leaves the column format out.
    return RunDrag(Source, new TSourceDataObject(Text, RTF, -1, Cells), OkEffects, Effect);
}

HRESULT StartColDoDragDrop(TDAEDropSource* Source, Integer Column, DWORD OkEffects, DWORD& Effect)
{
    // The empty text and null cells leave the column format as the only one offered.
    return RunDrag(Source, new TSourceDataObject(AnsiString(), AnsiString(), Column, nullptr), OkEffects,
                   Effect);
}
