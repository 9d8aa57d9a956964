#include "dropdowns/LazyPicture.h"
#include "dropdowns/VarAzadeViveriVuveDove.h"

#include "dropdowns/tests/FormFixture.h"
#include "dropdowns/tests/PickerFill.h"
#include "platform/forms/Forms.h"
#include "platform/forms/ImgList.h"
#include "platform/forms/Jpeg.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/Threads.h"
#include "platform/testing/Harness.h"
#include "platform/testing/TempFolder.h"
#include "platform/win/ImageFiles.h"
#include "platform/win/Metafile.h"
#include "platform/win/MetafilePrice.h"
#include "platform/win/Windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

using uitest::PressKey;
using uitest::PumpUntilIdle;

namespace {

class ImagePickerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Form = droptest::StartForm(500, 400);
        Form->Show();
        P = droptest::Place<TVarAzadeViveriVuveDove>(Form, 20, 20, 200, 24);
        P->OnSelect = [this](TObject*) { ++Selects; };
        // Two 16x16 images: green and blue.
        Images = New<TImageList>(Form);
        Images->SetWidth(16);
        Images->SetHeight(16);
        auto Strip = droptest::SolidBitmap(32, 16, 0x00FF00);
        Strip->Canvas()->Brush()->SetColor(0xFF0000);
        Strip->Canvas()->FillRect(TRect{16, 0, 32, 16});
        Images->Add(Strip.get(), nullptr);
        P->SetImages(Images);
        droptest::Focus(P);
    }
    void TearDown() override { droptest::FreeForms(); }
    void Open() { droptest::OpenByF4(P, false); }
    // The colour at the middle of the edit part.
    COLORREF EditCentre()
    {
        PumpUntilIdle();
        const TRect R = P->GetEditRect();
        // The image is drawn into the whole window, whose frame is 2 pixels wide.
        return uitest::PixelAt(P->Handle(), (R.Left + R.Right) / 2 - 2, (R.Top + R.Bottom) / 2 - 2);
    }

    TForm* Form = nullptr;
    TVarAzadeViveriVuveDove* P = nullptr;
    TImageList* Images = nullptr;
    int Selects = 0;
};

TEST_F(ImagePickerTest, ValueAndEditPart)
{
    P->AddImagesFromImageList();
    P->AddImagesFromImageList(); // appended again
    ASSERT_EQ(P->Items()->Count(), 4);
    EXPECT_EQ(P->Items()->Items(3)->ImageIndex(), 1);
    EXPECT_EQ(P->ImageIndex(), -1);

    P->SetImageIndex(1);
    EXPECT_EQ(P->ItemIndex(), 1);
    EXPECT_EQ(Selects, 1);
    EXPECT_EQ(EditCentre(), 0xFF0000u);
    P->SetItemIndex(1); // unchanged: nothing fires
    EXPECT_EQ(Selects, 1);
    // An image index no item has: no choice, an empty edit part.
    P->SetImageIndex(5);
    EXPECT_EQ(P->ItemIndex(), -1);
    EXPECT_EQ(Selects, 2);
    EXPECT_NE(EditCentre(), 0xFF0000u);
    P->SetImageIndex(5);
    EXPECT_EQ(Selects, 2);
    // An item's own picture wins over its image index.
    auto Red = droptest::SolidBitmap(10, 10, 0x0000FF);
    P->Items()->Items(0)->Image()->SetBitmap(Red.get());
    P->SetItemIndex(0);
    EXPECT_EQ(P->ImageIndex(), 0);
    EXPECT_EQ(EditCentre(), 0x0000FFu);
}

TEST_F(ImagePickerTest, PopupByKeysMouseAndWheel)
{
    P->AddImagesFromImageList();
    P->AddImagesFromImageList();
    P->SetColumns(2);
    // Closed: the arrows and the wheel choose.
    PressKey(VK_DOWN);
    EXPECT_EQ(P->ItemIndex(), 0);
    uitest::Wheel(P->Handle(), 10, 10, -WHEEL_DELTA);
    EXPECT_EQ(P->ItemIndex(), 1);
    PressKey(VK_END);
    EXPECT_EQ(P->ItemIndex(), 3);
    PressKey(VK_HOME);
    EXPECT_EQ(P->ItemIndex(), 0);
    EXPECT_FALSE(P->DroppedDown());

    Open();
    TVadCustomItemSelector* S = P->ItemList();
    ASSERT_EQ(S->Parent(), P->DropDownForm());
    EXPECT_EQ(GetFocus(), P->Handle());
    // Two columns: Down moves a row, Right a column; the popup stays open.
    PressKey(VK_DOWN);
    EXPECT_EQ(P->ItemIndex(), 2);
    PressKey(VK_RIGHT);
    EXPECT_EQ(P->ItemIndex(), 3);
    EXPECT_TRUE(P->DroppedDown());
    // Esc goes back to the choice of the opening.
    PressKey(VK_ESCAPE);
    EXPECT_FALSE(P->DroppedDown());
    EXPECT_EQ(P->ItemIndex(), 0);

    // The wheel moves the hot item; Enter chooses it and closes.
    Open();
    const int Before = Selects;
    uitest::Wheel(P->Handle(), 10, 10, -WHEEL_DELTA);
    uitest::Wheel(P->Handle(), 10, 10, -WHEEL_DELTA);
    EXPECT_EQ(S->GetItemHot(), 1);
    EXPECT_EQ(P->ItemIndex(), 0);
    PressKey(VK_RETURN);
    EXPECT_FALSE(P->DroppedDown());
    EXPECT_EQ(P->ItemIndex(), 1);
    EXPECT_EQ(Selects, Before + 1);

    // A click chooses and closes.
    Open();
    const TRect R = S->Panel()->GetItemRect(3);
    uitest::Click(S->Panel()->Handle(), (R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2);
    EXPECT_FALSE(P->DroppedDown());
    EXPECT_EQ(P->ItemIndex(), 3);
    EXPECT_EQ(GetFocus(), P->Handle());
}

TEST_F(ImagePickerTest, TypeAheadByCaption)
{
    for (const char* C : {"Cherry", "Banana", "Blueberry"})
        P->Items()->Add()->SetCaption(C);
    Open();
    uitest::TypeText("bl");
    EXPECT_EQ(P->ItemIndex(), 2);
    EXPECT_TRUE(P->DroppedDown());
    uitest::AdvanceTime(600);
    uitest::TypeText("c");
    EXPECT_EQ(P->ItemIndex(), 0);
    // Closed as well.
    PressKey(VK_ESCAPE);
    uitest::AdvanceTime(600);
    uitest::TypeText("ba");
    EXPECT_EQ(P->ItemIndex(), 1);
}

// The popup shows the items where they are: an opening makes no row and copies no picture, and
// any change of an item (caption, picture, hint, the items themselves) reaches it at the next
// opening.
TEST_F(ImagePickerTest, OpeningsShowTheItemsWhereTheyAre)
{
    for (const char* C : {"Cherry", "Banana"})
        P->Items()->Add()->SetCaption(C);
    Open();
    TVadCustomItemSelector* List = P->ItemList();
    TSelectorSource* Rows = List->Source();
    EXPECT_EQ(List->Items()->Count(), 0);
    ASSERT_EQ(List->ItemCount(), 2);
    EXPECT_EQ(Rows->Caption(0), "Cherry");
    PressKey(VK_ESCAPE);

    P->Items()->Items(0)->Image()->Assign(droptest::SolidBitmap(8, 8, 0x0000FF).get());
    Open();
    ASSERT_NE(Rows->Picture(0), nullptr);
    EXPECT_EQ(Rows->Picture(0), P->Items()->Items(0)->Image()->Graphic());
    EXPECT_GE(List->Panel()->GetItemRect(0).Height(), 8 + 2 * List->Panel()->ItemOffSetY());
    PressKey(VK_ESCAPE);
    P->Items()->Items(1)->SetHint("yellow");
    P->Items()->Items(1)->SetCaption("Lemon");
    P->Items()->Add()->SetCaption("Plum");
    Open();
    EXPECT_EQ(List->Items()->Count(), 0);
    ASSERT_EQ(List->ItemCount(), 3);
    EXPECT_EQ(Rows->Hint(1), "yellow");
    EXPECT_EQ(Rows->Caption(1), "Lemon");
    EXPECT_EQ(Rows->Caption(2), "Plum");
    PressKey(VK_ESCAPE);
}

// A folder of files a picker may meet: pictures, and files that are none or must not be read.
class ImageFolderTest : public ImagePickerTest {
protected:
    void SetUp() override
    {
        ImagePickerTest::SetUp();
        char Name[] = "/tmp/imagepickerXXXXXX";
        ASSERT_NE(mkdtemp(Name), nullptr);
        Dir = Name;
        droptest::SolidBitmap(12, 12, 0x0000FF)->SaveToFile(Dir + "/red.bmp");
        std::unique_ptr<TJPEGImage> Jpeg(New<TJPEGImage>());
        Jpeg->Assign(droptest::SolidBitmap(20, 10, 0x00FF00).get());
        Jpeg->SaveToFile(Dir + "/green.jpg");
        std::ofstream(Dir + "/notes.txt") << "not a picture";
        std::ofstream(Dir + "/broken.bmp") << "BM and then nothing a bitmap needs";
        std::ofstream(Dir + "/empty.bmp");
        std::filesystem::create_directory(Dir + "/folder.bmp");
        ASSERT_EQ(mkfifo((Dir + "/pipe.bmp").c_str(), 0600), 0);
        std::filesystem::create_symlink("/dev/zero", Dir + "/zero.bmp");
        // Larger than any picture the picker loads; sparse, so it costs no disk.
        std::ofstream(Dir + "/huge.bmp") << "BM";
        std::filesystem::resize_file(Dir + "/huge.bmp", std::uintmax_t(64) << 20);
    }
    void TearDown() override
    {
        std::filesystem::remove_all(Dir);
        ImagePickerTest::TearDown();
    }
    std::string Dir;
};

TEST_F(ImageFolderTest, OnlyPicturesAreAdded)
{
    P->AddImagesFromFolder(Dir + "/*.*", true);
    P->WaitForFolders();
    std::set<std::string> Captions;
    for (Integer I = 0; I < P->Items()->Count(); ++I) {
        Captions.insert(P->Items()->Items(I)->Caption());
        EXPECT_FALSE(P->Items()->Items(I)->Image()->Graphic()->Empty());
    }
    EXPECT_EQ(Captions, (std::set<std::string>{"red.bmp", "green.jpg"}));

    // Without captions, by a narrower mask; a folder that does not exist adds nothing.
    P->Items()->Clear();
    P->AddImagesFromFolder(Dir + "/*.jpg", false);
    P->WaitForFolders();
    ASSERT_EQ(P->Items()->Count(), 1);
    EXPECT_EQ(P->Items()->Items(0)->Caption(), "");
    EXPECT_EQ(P->Items()->Items(0)->Image()->Width(), 20);
    P->AddImagesFromFolder(Dir + "/missing/*.*", true);
    P->WaitForFolders();
    EXPECT_EQ(P->Items()->Count(), 1);

    // The loaded pictures show in the popup and in the edit part.
    P->Items()->Clear();
    P->AddImagesFromFolder(Dir + "/red.bmp", false);
    P->WaitForFolders();
    Open();
    const TRect R = P->ItemList()->Panel()->GetItemRect(0);
    uitest::Click(P->ItemList()->Panel()->Handle(), (R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2);
    EXPECT_EQ(P->ItemIndex(), 0);
    EXPECT_EQ(EditCentre(), 0x0000FFu);

    // The type-ahead searches the captions the folder gave, added after a search.
    TSelectorSource* Source = P->ItemList()->Source();
    EXPECT_EQ(Source->FirstWithFoldedPrefix("RED"), -1);
    P->AddImagesFromFolder(Dir + "/*.*", true);
    P->WaitForFolders();
    for (const char* Name : {"red.bmp", "green.jpg"}) {
        Integer Expected = -1;
        for (Integer I = P->Items()->Count() - 1; I >= 0; --I)
            if (P->Items()->Items(I)->Caption() == Name)
                Expected = I;
        ASSERT_GE(Expected, 0) << Name;
        EXPECT_EQ(Source->FirstWithFoldedPrefix(UpperCase(Name)), Expected) << Name;
    }
}

// A folder of many small pictures, named p0000.bmp on; the names in the folder's own order.
std::vector<std::string> ManyPictures(const std::string& Dir, int Count)
{
    std::filesystem::create_directory(Dir);
    droptest::SolidBitmap(4, 4, 0x0000FF)->SaveToFile(Dir + "/p0000.bmp");
    std::stringstream Bytes;
    Bytes << std::ifstream(Dir + "/p0000.bmp", std::ios::binary).rdbuf();
    for (int I = 1; I < Count; ++I) {
        char Name[32];
        std::snprintf(Name, sizeof Name, "/p%04d.bmp", I);
        std::ofstream(Dir + Name, std::ios::binary) << Bytes.str();
    }
    std::vector<std::string> Names;
    TSearchRec Entry;
    for (Integer R = FindFirst(Dir + "/*.bmp", faAnyFile, Entry); R == 0; R = FindNext(Entry))
        Names.push_back(Entry.Name);
    FindClose(Entry);
    return Names;
}

std::vector<std::string> CaptionsOf(TVarAzadeViveriVuveDove* P)
{
    std::vector<std::string> Captions;
    for (Integer I = 0; I < P->Items()->Count(); ++I)
        Captions.push_back(P->Items()->Items(I)->Caption());
    return Captions;
}

// A folder is read beside the program: the call returns before any item is there, the items come
// in bounded batches whenever the main thread runs the calls handed to it (an open popup and its
// type-ahead taking them in), keys are answered meanwhile, and folders asked for one after
// another keep their order.
TEST_F(ImageFolderTest, FoldersAreReadBesideTheProgramAndShownAsTheyCome)
{
    const std::vector<std::string> Many = ManyPictures(Dir + "/many", 1500);
    ASSERT_EQ(Many.size(), 1500u);
    P->AddImagesFromFolder(Dir + "/many/*.bmp", true);
    P->AddImagesFromFolder(Dir + "/*.*", true);
    EXPECT_EQ(P->Items()->Count(), 0);
    EXPECT_EQ(P->FoldersPending(), 2);

    // The reader hands the main thread a few batches at a time: the first run of the calls
    // handed to it brings the first items, not the folder.
    Integer MostPerRun = 0;
    bool Opened = false;
    while (P->FoldersPending() > 0) {
        const Integer Before = P->Items()->Count();
        CheckSynchronize(INFINITE);
        MostPerRun = std::max(MostPerRun, P->Items()->Count() - Before);
        if (!Opened && P->Items()->Count() > 0) {
            // The first items are there: the picker answers keys and opens while the rest is read.
            Opened = true;
            EXPECT_LT(P->Items()->Count(), 1500);
            PressKey(VK_DOWN);
            EXPECT_EQ(P->ItemIndex(), 0);
            Open();
            ASSERT_TRUE(P->DroppedDown());
        }
    }
    EXPECT_LE(MostPerRun, 1024);

    std::vector<std::string> Expected = Many;
    Expected.insert(Expected.end(), {"red.bmp", "green.jpg"});
    std::vector<std::string> Got = CaptionsOf(P);
    // The second folder's own order: whichever of its pictures it lists first.
    if (Got.size() == Expected.size() && Got.back() == "red.bmp")
        std::swap(Expected[Expected.size() - 2], Expected.back());
    EXPECT_EQ(Got, Expected);

    TSelectorSource* Source = P->ItemList()->Source();
    EXPECT_EQ(Source->Count(), P->Items()->Count());
    const auto Last = std::find(Got.begin(), Got.end(), "p1499.bmp");
    ASSERT_NE(Last, Got.end());
    EXPECT_EQ(Source->FirstWithFoldedPrefix("P1499"), Integer(Last - Got.begin()));
    PressKey(VK_ESCAPE);
}

// A picker freed while its folder is read stops the reading; what was handed to the main thread
// for it and not taken yet is dropped (under the sanitizers a use of the freed picker fails).
// WaitForFolders returns with everything there, also for a folder that gives nothing.
TEST_F(ImageFolderTest, APickerFreedWhileReadingDropsTheRest)
{
    ManyPictures(Dir + "/many", 1500);
    for (const int TakenBeforeFree : {0, 1, 2}) {
        auto* Other = droptest::Place<TVarAzadeViveriVuveDove>(Form, 20, 60, 200, 24);
        Other->AddImagesFromFolder(Dir + "/many/*.bmp", true);
        for (int I = 0; I < TakenBeforeFree; ++I)
            CheckSynchronize(INFINITE);
        Other->Free();
        while (CheckSynchronize(0)) {
        }
    }
    P->AddImagesFromFolder(Dir + "/missing/*.*", true);
    P->AddImagesFromFolder(Dir + "/many/*.bmp", false);
    P->WaitForFolders();
    EXPECT_EQ(P->FoldersPending(), 0);
    EXPECT_EQ(P->Items()->Count(), 1500);
}

// Bytes of hand-made picture files.
using TBytes = std::vector<std::uint8_t>;

void Put16(TBytes& B, unsigned V)
{
    B.push_back(std::uint8_t(V));
    B.push_back(std::uint8_t(V >> 8));
}
void Put32(TBytes& B, std::uint32_t V)
{
    Put16(B, V & 0xFFFF);
    Put16(B, V >> 16);
}
void PutBig32(TBytes& B, std::uint32_t V)
{
    for (int Shift = 24; Shift >= 0; Shift -= 8)
        B.push_back(std::uint8_t(V >> Shift));
}
void WriteFile(const std::string& Name, const TBytes& B)
{
    std::ofstream(Name, std::ios::binary)
        .write(reinterpret_cast<const char*>(B.data()), std::streamsize(B.size()));
}

// A BMP's headers: Width x Height at Bits with Compression, PaletteSize colours, the pixels
// right after the palette.
TBytes BmpHeader(std::int32_t Width, std::int32_t Height, unsigned Bits, std::uint32_t Compression,
                 unsigned PaletteSize)
{
    TBytes B{'B', 'M'};
    Put32(B, 0); // the file's size: not read
    Put32(B, 0);
    Put32(B, 14 + 40 + 4 * PaletteSize);
    Put32(B, 40);
    Put32(B, std::uint32_t(Width));
    Put32(B, std::uint32_t(Height));
    Put16(B, 1);
    Put16(B, Bits);
    Put32(B, Compression);
    for (int I = 0; I < 3; ++I)
        Put32(B, 0);
    Put32(B, PaletteSize);
    Put32(B, 0);
    for (unsigned I = 0; I < PaletteSize; ++I)
        Put32(B, I ? 0xFFFFFF : 0);
    return B;
}

// An icon file of the given images (each an image's bytes: a DIB or a PNG).
TBytes IconFile(const std::vector<TBytes>& Images)
{
    TBytes B;
    Put16(B, 0);
    Put16(B, 1);
    Put16(B, unsigned(Images.size()));
    std::uint32_t Offset = 6 + 16 * std::uint32_t(Images.size());
    for (const TBytes& Image : Images) {
        B.insert(B.end(), {0, 0, 0, 0});
        Put16(B, 1);
        Put16(B, 32);
        Put32(B, std::uint32_t(Image.size()));
        Put32(B, Offset);
        Offset += std::uint32_t(Image.size());
    }
    for (const TBytes& Image : Images)
        B.insert(B.end(), Image.begin(), Image.end());
    return B;
}

// An icon's 32-bit DIB image of Side x Side in one opaque colour (0xRRGGBB).
TBytes IconDib(int Side, std::uint32_t Rgb)
{
    TBytes B;
    Put32(B, 40);
    Put32(B, std::uint32_t(Side));
    Put32(B, std::uint32_t(2 * Side));
    Put16(B, 1);
    Put16(B, 32);
    for (int I = 0; I < 6; ++I)
        Put32(B, 0);
    for (int I = 0; I < Side * Side; ++I)
        Put32(B, 0xFF000000u | Rgb);
    B.resize(B.size() + std::size_t((Side + 31) / 32 * 4 * Side), 0);
    return B;
}

// A PNG that claims Width x Height and holds a few bytes of nothing after its header.
TBytes ClaimingPng(std::uint32_t Width, std::uint32_t Height)
{
    TBytes B{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    PutBig32(B, 13);
    B.insert(B.end(), {'I', 'H', 'D', 'R'});
    PutBig32(B, Width);
    PutBig32(B, Height);
    B.insert(B.end(), {8, 6, 0, 0, 0});
    PutBig32(B, 0); // the checksum: never checked this far
    B.resize(B.size() + 64, 0);
    return B;
}

// A folder of pictures that lie about their size or would take the machine to decode, beside a
// few true ones: the lies are refused when the folder is added, and showing the rest decodes
// no more pixels than they have, whatever the lies claimed.
class HostileFolderTest : public ImageFolderTest {};

TEST_F(HostileFolderTest, BombsAreRefusedAndShowingDecodesOnlyTheCells)
{
    std::filesystem::remove(Dir + "/huge.bmp");
    for (const char* Left : {"notes.txt", "broken.bmp", "empty.bmp", "pipe.bmp", "zero.bmp"})
        std::filesystem::remove(Dir + "/" + Left);
    std::filesystem::remove(Dir + "/folder.bmp");
    std::filesystem::remove(Dir + "/green.jpg");
    // 40 RLE pictures of 1 KB claiming 8192 x 8192; 40 headers claiming it without pixels.
    for (int I = 0; I < 40; ++I) {
        TBytes Rle = BmpHeader(8192, 8192, 8, 1, 2);
        while (Rle.size() < 1022)
            Rle.insert(Rle.end(), {0xFF, 0x01});
        Rle.insert(Rle.end(), {0x00, 0x01});
        WriteFile(Dir + "/rle" + std::to_string(I) + ".bmp", Rle);
        WriteFile(Dir + "/bare" + std::to_string(I) + ".bmp", BmpHeader(8192, -8192, 24, 0, 0));
    }
    // Cut short: half the rows of a 100 x 100 picture; 1 KB of RLE claiming 2048 x 2048.
    TBytes Cut = BmpHeader(100, 100, 24, 0, 0);
    Cut.resize(Cut.size() + 300 * 50, 0x80);
    WriteFile(Dir + "/cut.bmp", Cut);
    TBytes Thin = BmpHeader(2048, 2048, 4, 2, 2);
    Thin.resize(1024, 0);
    WriteFile(Dir + "/thin.bmp", Thin);
    // Ten icons holding only a PNG of 8192 x 8192; an icon holding one of 40000 x 40000 beside
    // a true 32 x 32 image; icons with damaged directories.
    for (int I = 0; I < 10; ++I)
        WriteFile(Dir + "/huge" + std::to_string(I) + ".ico", IconFile({ClaimingPng(8192, 8192)}));
    WriteFile(Dir + "/mixed.ico", IconFile({ClaimingPng(40000, 40000), IconDib(32, 0xFF0000)}));
    TBytes Past = IconFile({IconDib(16, 0x00FF00)});
    Past.resize(Past.size() - 100);
    WriteFile(Dir + "/past.ico", Past);
    WriteFile(Dir + "/nothing.ico", TBytes{0, 0, 1, 0, 0, 0});
    // The true ones: 30 small icons of two sizes each, and the red 12 x 12 bitmap.
    for (int I = 0; I < 30; ++I)
        WriteFile(Dir + "/small" + std::to_string(I) + ".ico",
                  IconFile({IconDib(16, 0x00FF00), IconDib(48, 0xFF0000)}));

    const Int64 DecodesBefore = TLazyPicture::DecodeCount(), PixelsBefore = TLazyPicture::DecodedPixels();
    P->AddImagesFromFolder(Dir + "/*.*", true);
    P->WaitForFolders();
    EXPECT_EQ(TLazyPicture::DecodeCount(), DecodesBefore); // adding decodes nothing
    std::set<std::string> Shown;
    for (Integer I = 0; I < P->Items()->Count(); ++I) {
        Shown.insert(P->Items()->Items(I)->Caption());
        ASSERT_TRUE(P->Items()->Items(I)->LazyImage());
    }
    EXPECT_EQ(Shown.size(), 32u);
    EXPECT_TRUE(Shown.count("mixed.ico"));
    EXPECT_TRUE(Shown.count("red.bmp"));
    EXPECT_TRUE(Shown.count("small7.ico"));
    for (const std::string& Name : Shown)
        EXPECT_TRUE(Name == "mixed.ico" || Name == "red.bmp" || Name.rfind("small", 0) == 0) << Name;

    // Each icon shows its image nearest the cell: the 32 x 32 one, the 48 x 48 one.
    for (Integer I = 0; I < P->Items()->Count(); ++I) {
        const TImageItem* Item = P->Items()->Items(I);
        if (Item->Caption() == "mixed.ico")
            EXPECT_EQ(Item->LazyImage()->FileWidth(), 32);
        else if (Item->Caption() != "red.bmp")
            EXPECT_EQ(Item->LazyImage()->FileWidth(), 48);
    }

    // Opening three times decodes no picture beyond its true size, each at most once while the
    // cache holds them.
    for (int Round = 0; Round < 3; ++Round) {
        Open();
        PumpUntilIdle();
        PressKey(VK_END);
        PumpUntilIdle();
        PressKey(VK_ESCAPE);
    }
    const Int64 Decoded = TLazyPicture::DecodeCount() - DecodesBefore;
    EXPECT_GT(Decoded, 0);
    EXPECT_LE(Decoded, 32);
    EXPECT_LE(TLazyPicture::DecodedPixels() - PixelsBefore, 32 * 48 * 48);

    // The mixed icon's own image shows in the edit part.
    for (Integer I = 0; I < P->Items()->Count(); ++I)
        if (P->Items()->Items(I)->Caption() == "mixed.ico")
            P->SetItemIndex(I);
    EXPECT_EQ(EditCentre(), 0x0000FFu);
}

// Icons whose directories hold thousands of entries show their best image, wherever its header
// lies: among the first bytes read, past them in a stretch read at once, or megabytes apart.
TEST_F(HostileFolderTest, IconsOfManyEntriesShowTheirBestImage)
{
    struct Case {
        const char* Name;
        int Entries, Best;
        std::size_t Gap; // bytes between the small image and the best one
    } const Cases[] = {{"near.ico", 900, 450, 0},
                       {"many.ico", 16383, 12345, 0},
                       {"apart.ico", 3000, 2999, std::size_t(5) << 20}};
    for (const Case& C : Cases) {
        const TBytes Small = IconDib(16, 0x00FF00), Best = IconDib(48, 0xFF0000);
        TBytes B;
        Put16(B, 0);
        Put16(B, 1);
        Put16(B, unsigned(C.Entries));
        const std::uint32_t SmallAt = 6 + 16 * std::uint32_t(C.Entries),
                            BestAt = SmallAt + std::uint32_t(Small.size() + C.Gap);
        for (int I = 0; I < C.Entries; ++I) {
            B.insert(B.end(), {0, 0, 0, 0});
            Put16(B, 1);
            Put16(B, 32);
            Put32(B, std::uint32_t(I == C.Best ? Best.size() : Small.size()));
            Put32(B, I == C.Best ? BestAt : SmallAt);
        }
        B.insert(B.end(), Small.begin(), Small.end());
        B.resize(B.size() + C.Gap, 0);
        B.insert(B.end(), Best.begin(), Best.end());
        WriteFile(Dir + "/" + C.Name, B);
    }
    P->AddImagesFromFolder(Dir + "/*.ico", true);
    P->WaitForFolders();
    ASSERT_EQ(P->Items()->Count(), Integer(std::size(Cases)));
    for (Integer I = 0; I < P->Items()->Count(); ++I) {
        TImageItem* Item = P->Items()->Items(I);
        SCOPED_TRACE(Item->Caption());
        ASSERT_TRUE(Item->LazyImage());
        EXPECT_EQ(Item->LazyImage()->FileWidth(), 48);
        TBitmap* Shown = Item->LazyImage()->Bitmap();
        ASSERT_TRUE(Shown);
        EXPECT_EQ(Shown->Canvas()->Pixels(Shown->Width() / 2, Shown->Height() / 2), TColor(0x0000FF));
    }
}

// A metafile's header as its file begins: the bounds, the frame, the resolution and the number
// of records it claims.
TBytes MetafileHeader(std::int32_t Width, std::int32_t Height, std::uint32_t Records, std::int32_t Dpi = 96)
{
    TBytes B{'D', 'M', 'F', '1'};
    for (std::int64_t V : {std::int64_t(0), std::int64_t(0), std::int64_t(Width), std::int64_t(Height),
                           std::int64_t(0), std::int64_t(0), std::int64_t(Width) * 2540 / 96,
                           std::int64_t(Height) * 2540 / 96, std::int64_t(Dpi), std::int64_t(Dpi)})
        Put32(B, std::uint32_t(V));
    Put32(B, Records);
    return B;
}

// Metafiles are read as far as their headers when the folder is added, and played into the
// cells shown, at the cells' size; one whose header claims more records than its file holds,
// or bounds no picture has, is refused; one damaged past its header shows an empty cell.
TEST_F(HostileFolderTest, MetafilesAreReadWhenTheirCellsShow)
{
    std::filesystem::remove(Dir + "/huge.bmp");
    for (const char* Left :
         {"notes.txt", "broken.bmp", "empty.bmp", "pipe.bmp", "zero.bmp", "green.jpg", "red.bmp"})
        std::filesystem::remove(Dir + "/" + Left);
    std::filesystem::remove(Dir + "/folder.bmp");
    // A drawing of 400 x 200 pixels: a red rectangle over the whole of it, lines along its top.
    std::unique_ptr<TMetafile> Drawing(New<TMetafile>());
    Drawing->SetMMWidth(400 * 2540 / 96);
    Drawing->SetMMHeight(200 * 2540 / 96);
    {
        TMetafileCanvas Canvas(Drawing.get(), nullptr);
        Canvas.Brush()->SetColor(0x0000FF);
        Canvas.FillRect(TRect{0, 0, 400, 200});
        for (int I = 0; I < 50; ++I) {
            Canvas.MoveTo(0, I % 10);
            Canvas.LineTo(400, I % 10);
        }
    }
    Drawing->SaveToFile(Dir + "/drawing.emf");
    std::stringstream Read;
    Read << std::ifstream(Dir + "/drawing.emf", std::ios::binary).rdbuf();
    const std::string Good = Read.str();
    std::filesystem::remove(Dir + "/drawing.emf");
    ASSERT_GT(Good.size(), 48u);
    for (int I = 0; I < 200; ++I)
        std::ofstream(Dir + "/d" + std::to_string(1000 + I) + (I % 2 ? ".emf" : ".wmf"), std::ios::binary)
            << Good;
    // Headers claiming two thousand million records, a million records in a few bytes, bounds
    // of 2^31 pixels, none, a resolution of 0.
    WriteFile(Dir + "/many.emf", MetafileHeader(100, 100, 0x7FFFFFFF));
    TBytes Million = MetafileHeader(100, 100, 1000000);
    Million.resize(Million.size() + 4096, 0);
    WriteFile(Dir + "/million.emf", Million);
    WriteFile(Dir + "/wide.emf", MetafileHeader(0x7FFFFFFF, 10, 0));
    WriteFile(Dir + "/flat.emf", MetafileHeader(100, 0, 0));
    WriteFile(Dir + "/nodpi.wmf", MetafileHeader(100, 100, 0, 0));
    // Damaged past the header: cut short, and a record claiming 2^32 - 1 numbers.
    WriteFile(Dir + "/x-cut.emf", TBytes(Good.begin(), Good.begin() + std::ptrdiff_t(Good.size() * 3 / 4)));
    TBytes Bad = MetafileHeader(100, 100, 1);
    Put32(Bad, 1);
    Put32(Bad, 0xFFFFFFFF);
    Bad.resize(Bad.size() + 64, 0);
    WriteFile(Dir + "/x-bad.emf", Bad);

    const Int64 DecodesBefore = TLazyPicture::DecodeCount(), PixelsBefore = TLazyPicture::DecodedPixels();
    P->SetColumns(4);
    P->AddImagesFromFolder(Dir + "/*.*", true);
    P->WaitForFolders();
    EXPECT_EQ(TLazyPicture::DecodeCount(), DecodesBefore); // adding decodes nothing
    ASSERT_EQ(P->Items()->Count(), 202);
    for (Integer I = 0; I < P->Items()->Count(); ++I) {
        const TImageItem* Item = P->Items()->Items(I);
        ASSERT_TRUE(Item->LazyImage()) << Item->Caption();
        EXPECT_TRUE(Item->Caption()[0] == 'd' || Item->Caption().rfind("x-", 0) == 0) << Item->Caption();
        if (Item->Caption()[0] == 'd') {
            EXPECT_EQ(Item->LazyImage()->FileWidth(), 400);
            EXPECT_EQ(Item->LazyImage()->Width(), TLazyPicture::DefaultBound);
            EXPECT_EQ(Item->LazyImage()->Height(), TLazyPicture::DefaultBound / 2);
        }
    }

    // An opening plays the cells it shows, each into a picture of the cell's size; the end of
    // the list adds the cells shown there (the two damaged ones among them, drawn empty).
    Open();
    PumpUntilIdle();
    const Int64 Shown = P->ItemList()->GetVisibleItemCount() + 4;
    const Int64 First = TLazyPicture::DecodeCount() - DecodesBefore;
    EXPECT_GT(First, 0);
    EXPECT_LE(First, Shown);
    PressKey(VK_END);
    PumpUntilIdle();
    PressKey(VK_ESCAPE);
    Open();
    PumpUntilIdle();
    PressKey(VK_ESCAPE);
    const Int64 Decoded = TLazyPicture::DecodeCount() - DecodesBefore;
    EXPECT_LE(Decoded, 2 * Shown);
    EXPECT_LE(TLazyPicture::DecodedPixels() - PixelsBefore, Decoded * 128 * 64);
    const TImageItem* Last = P->Items()->Items(P->Items()->Count() - 1);
    EXPECT_EQ(Last->Caption(), "x-cut.emf");
    EXPECT_TRUE(Last->LazyImage()->Failed());

    // The drawing shows in the edit part.
    P->SetItemIndex(0);
    EXPECT_EQ(EditCentre(), 0x0000FFu);
}

// A metafile of Records records, each a red polygon of 38 points around the whole of its 400 x
// 400 pixels (320 bytes a record: 100,000 of them fill some 32 MB).
TBytes ManyPolygons(std::uint32_t Records)
{
    auto Record = [](int Polygons) {
        std::unique_ptr<TMetafile> Drawing(New<TMetafile>());
        Drawing->SetMMWidth(400 * 2540 / 96);
        Drawing->SetMMHeight(400 * 2540 / 96);
        {
            TMetafileCanvas Canvas(Drawing.get(), nullptr);
            Canvas.Brush()->SetColor(0x0000FF);
            Canvas.Pen()->SetColor(0x0000FF);
            std::vector<TPoint> Around;
            for (int I = 0; I < 10; ++I)
                Around.push_back(TPoint{I * 40, 0});
            for (int I = 0; I < 9; ++I)
                Around.push_back(TPoint{400, I * 45});
            for (int I = 0; I < 10; ++I)
                Around.push_back(TPoint{400 - I * 40, 400});
            for (int I = 0; I < 9; ++I)
                Around.push_back(TPoint{0, 400 - I * 45});
            for (int I = 0; I < Polygons; ++I)
                Canvas.Polygon(Around);
        }
        TBytes Bytes(GetEnhMetaFileBits(Drawing->Handle(), 0, nullptr));
        GetEnhMetaFileBits(Drawing->Handle(), UINT(Bytes.size()), Bytes.data());
        return Bytes;
    };
    const TBytes One = Record(1), Two = Record(2);
    // The second drawing is the first with one record more where they part.
    const std::uint32_t Made = std::uint32_t(One[44]) | std::uint32_t(One[45]) << 8 |
                               std::uint32_t(One[46]) << 16 | std::uint32_t(One[47]) << 24;
    const auto Parting =
        std::ptrdiff_t(std::mismatch(One.begin() + 48, One.end(), Two.begin() + 48).first - One.begin());
    const TBytes Polygon(Two.begin() + Parting,
                         Two.begin() + Parting + std::ptrdiff_t(Two.size() - One.size()));
    EXPECT_EQ(Polygon.size(), 320u);
    EXPECT_TRUE(
        std::equal(One.begin() + Parting, One.end(), Two.begin() + Parting + std::ptrdiff_t(Polygon.size())));
    TBytes Many(One.begin(), One.begin() + 44);
    Put32(Many, Records);
    Many.insert(Many.end(), One.begin() + 48, One.begin() + Parting);
    Many.reserve(One.size() + std::size_t(Records - Made) * Polygon.size());
    for (std::uint32_t I = Made; I < Records; ++I)
        Many.insert(Many.end(), Polygon.begin(), Polygon.end());
    Many.insert(Many.end(), One.begin() + Parting, One.end());
    return Many;
}

// What one more of ManyPolygons' polygons costs to draw into a frame `Side` pixels square, as the
// pricing of every play has it (its area, and its thin outline's pixels).
Int64 PolygonPrice(int Side)
{
    auto Price = [&](std::uint32_t Records) {
        const TBytes Bytes = ManyPolygons(Records);
        HENHMETAFILE Mf = SetEnhMetaFileBits(UINT(Bytes.size()), Bytes.data());
        const Int64 Work = MetafileDrawPrice(Mf, Side, Side);
        DeleteEnhMetaFile(Mf);
        return Work;
    };
    return std::max<Int64>(1, (Price(1100) - Price(1000)) / 100);
}

// A folder of metafiles of 100,000 records in 32 MB each: a cell plays only the first records its
// size is worth (what the records paint of the cell, priced as every play is), however many
// follow, and shows the drawing they made; drawn at its own size elsewhere the metafile keeps every
// record.
TEST_F(HostileFolderTest, AMetafileOfManyRecordsPlaysOnlyWhatItsCellIsWorth)
{
    constexpr std::uint32_t Records = 100000;
    const TBytes Hostile = ManyPolygons(Records);
    EXPECT_GT(Hostile.size(), std::size_t(30) << 20);
    for (int I = 0; I < 4; ++I)
        WriteFile(Dir + "/many" + std::to_string(I) + ".emf", Hostile);

    const Int64 PlayedBefore = TLazyPicture::MetafileRecordsPlayed();
    const Int64 DecodesBefore = TLazyPicture::DecodeCount();
    P->SetColumns(2);
    P->AddImagesFromFolder(Dir + "/*.emf", true);
    P->WaitForFolders();
    ASSERT_EQ(P->Items()->Count(), 4);
    Open();
    PumpUntilIdle();
    const Int64 Decoded = TLazyPicture::DecodeCount() - DecodesBefore;
    const Int64 Played = TLazyPicture::MetafileRecordsPlayed() - PlayedBefore;
    EXPECT_GT(Decoded, 0);
    EXPECT_LE(Decoded, 4);
    // Each cell of 128 x 128 pixels affords the polygons its budget pays for, each painting the
    // whole cell (its area's price, and its outline's), and a few small records before them that
    // select the pen and brush.
    const Int64 Bound = TLazyPicture::DefaultBound;
    const Int64 Afforded = MetafileBudget(int(Bound), int(Bound)).Work / PolygonPrice(int(Bound));
    EXPECT_GE(Played, Decoded * Afforded * 9 / 10);
    EXPECT_LE(Played, Decoded * (Afforded + 8));
    PressKey(VK_ESCAPE);
    // What was played shows: the red polygon fills the cell.
    TLazyPicture* Shown = P->Items()->Items(0)->LazyImage().get();
    ASSERT_NE(Shown->Bitmap(), nullptr);
    EXPECT_EQ(Shown->Bitmap()->Canvas()->Pixels(64, 64), TColor(0x0000FF));

    // A small picture of the same file plays as many of them as drawing them into its 16 x 16
    // pixels affords.
    const Int64 SmallAfforded = MetafileBudget(16, 16).Work / PolygonPrice(16);
    const Int64 Before = TLazyPicture::MetafileRecordsPlayed();
    std::shared_ptr<TLazyPicture> Small = TLazyPicture::FromFile(Dir + "/many0.emf", 16);
    ASSERT_NE(Small, nullptr);
    ASSERT_NE(Small->Bitmap(), nullptr);
    EXPECT_GE(TLazyPicture::MetafileRecordsPlayed() - Before, SmallAfforded * 9 / 10);
    EXPECT_LE(TLazyPicture::MetafileRecordsPlayed() - Before, SmallAfforded + 8);

    // At its own size, as a picture loaded from the file, every record stays.
    std::unique_ptr<TMetafile> Whole(New<TMetafile>());
    Whole->LoadFromFile(Dir + "/many0.emf");
    MetafileInfo Info;
    ASSERT_TRUE(GetMetafileInfo(Whole->Handle(), &Info));
    EXPECT_EQ(Info.RecordCount, int(Records));
}

// The file of what the recording DC Rec recorded (the recording ends).
TBytes RecordedBytes(HDC Rec)
{
    HENHMETAFILE Made = CloseEnhMetaFile(Rec);
    TBytes Bytes(GetEnhMetaFileBits(Made, 0, nullptr));
    GetEnhMetaFileBits(Made, UINT(Bytes.size()), Bytes.data());
    DeleteEnhMetaFile(Made);
    return Bytes;
}

// An ordinary drawing of 512 pixels as the platform records it: a map of 300 regions, each a ragged
// outline of 24 points filled in a brush of its own, or a line chart of Points points with its
// grid and labels.
TBytes OrdinaryDrawing(bool Map, int Points = 10000)
{
    constexpr int Side = 512;
    const RECT Frame{0, 0, Side * 2540 / 96, Side * 2540 / 96};
    HDC Rec = CreateEnhMetaFile(nullptr, nullptr, &Frame, nullptr);
    if (Map) {
        for (int I = 0; I < 300; ++I) {
            const int X = 12 + (I % 20) * 25, Y = 16 + (I / 20) * 33;
            std::vector<POINT> Outline;
            for (int K = 0; K < 24; ++K) {
                const double A = K * 2 * 3.14159265 / 24, R = 14 + 3 * std::sin(K * 1.7 + I);
                Outline.push_back({LONG(X + R * std::cos(A)), LONG(Y + R * 1.2 * std::sin(A))});
            }
            HBRUSH Fill = CreateSolidBrush(RGB(I * 37 % 256, 160, I * 11 % 256));
            HGDIOBJ Old = SelectObject(Rec, Fill);
            Polygon(Rec, Outline.data(), int(Outline.size()));
            SelectObject(Rec, Old);
            DeleteObject(Fill);
        }
    } else {
        for (int I = 0; I <= 10; ++I) {
            MoveToEx(Rec, 40, 20 + I * 46, nullptr);
            LineTo(Rec, Side - 10, 20 + I * 46);
            const std::string Label = std::to_string(100 - 10 * I);
            TextOut(Rec, 2, 14 + I * 46, Label.c_str(), int(Label.size()));
        }
        std::vector<POINT> Series;
        for (int I = 0; I < Points; ++I)
            Series.push_back({LONG(40 + I * (Side - 50) / Points),
                              LONG(Side / 2 + (Side / 3) * std::sin(I / 300.0) + 20 * std::sin(I * 0.7))});
        HPEN Blue = CreatePen(PS_SOLID, 1, RGB(0, 0, 200));
        HGDIOBJ Old = SelectObject(Rec, Blue);
        Polyline(Rec, Series.data(), int(Series.size()));
        SelectObject(Rec, Old);
        DeleteObject(Blue);
    }
    return RecordedBytes(Rec);
}

// A logo: a photo of W x H pixels at Bits (24 or 32) bits drawn over the whole frame, one record
// of W * H * 4 bytes and more.
TBytes LogoDrawing(int W, int H, int Bits = 32)
{
    const RECT Frame{0, 0, W * 2540 / 96, H * 2540 / 96};
    HDC Rec = CreateEnhMetaFile(nullptr, nullptr, &Frame, nullptr);
    BITMAPINFO Info{};
    Info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    Info.bmiHeader.biWidth = W;
    Info.bmiHeader.biHeight = H;
    Info.bmiHeader.biPlanes = 1;
    Info.bmiHeader.biBitCount = WORD(Bits);
    const std::size_t Stride = (std::size_t(W) * Bits / 8 + 3) / 4 * 4;
    std::vector<std::uint8_t> Pixels(Stride * std::size_t(H));
    for (int Y = 0; Y < H; ++Y)
        for (int X = 0; X < W; ++X) {
            // Red on the left, blue on the right, a green band across the middle rows.
            const std::uint32_t Colour = Y >= H / 3 && Y < H * 2 / 3 ? 0x0000A000u
                                         : X < W / 2                 ? 0x00C00000u
                                                                     : 0x000000C0u;
            for (int K = 0; K < Bits / 8; ++K)
                Pixels[std::size_t(Y) * Stride + std::size_t(X) * (Bits / 8) + std::size_t(K)] =
                    std::uint8_t(Colour >> (8 * K));
        }
    StretchDIBits(Rec, 0, 0, W, H, 0, 0, W, H, Pixels.data(), &Info, DIB_RGB_COLORS, SRCCOPY);
    return RecordedBytes(Rec);
}

// The bitmap's pixels, row by row from the top.
std::vector<std::uint32_t> PixelsOf(TBitmap* Bitmap)
{
    BITMAPINFO Info{};
    Info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    Info.bmiHeader.biWidth = Bitmap->Width();
    Info.bmiHeader.biHeight = -Bitmap->Height();
    Info.bmiHeader.biPlanes = 1;
    Info.bmiHeader.biBitCount = 32;
    std::vector<std::uint32_t> Pixels(std::size_t(Bitmap->Width()) * std::size_t(Bitmap->Height()));
    GetDIBits(nullptr, Bitmap->Handle(), 0, UINT(Bitmap->Height()), Pixels.data(), &Info, DIB_RGB_COLORS);
    return Pixels;
}

// A map, a chart or a logo shows whole in a picker cell of every size: every record is played, and
// the cell is what the platform draws of the whole file stretched to that size. A chart of 40,000
// points and a logo each hold one record of more bytes than a bitmap of the cell: a logo's photo
// of 640 x 480 pixels is 1.2 MB, one of 1,920 x 1,080 8.3 MB, whatever the cell it shows in.
TEST(LazyMetafile, AnOrdinaryDrawingShowsWholeInCellsOfEverySize)
{
    const uitest::TempFolder Folder("lazy-ordinary");
    const struct {
        const char* Name;
        TBytes Bytes;
    } Drawings[] = {{"map.emf", OrdinaryDrawing(true)},
                    {"chart.emf", OrdinaryDrawing(false)},
                    {"long-chart.emf", OrdinaryDrawing(false, 40000)},
                    {"logo.emf", LogoDrawing(320, 320)},
                    {"logo-640.emf", LogoDrawing(640, 480)},
                    {"logo-1024-24bit.emf", LogoDrawing(1024, 768, 24)},
                    {"logo-1920.emf", LogoDrawing(1920, 1080)}};
    for (const auto& Drawing : Drawings) {
        const std::string Path = Folder.File(Drawing.Name);
        WriteFile(Path, Drawing.Bytes);
        std::unique_ptr<TMetafile> Whole(New<TMetafile>());
        Whole->LoadFromFile(Path);
        MetafileInfo Info;
        ASSERT_TRUE(GetMetafileInfo(Whole->Handle(), &Info));
        const Integer Wide = Info.Bounds.Right - Info.Bounds.Left,
                      High = Info.Bounds.Bottom - Info.Bounds.Top;
        for (const Integer Cell : {16, 32, 64, 128, 256, 512, 1024}) {
            SCOPED_TRACE(std::string(Drawing.Name) + " in a cell of " + std::to_string(Cell));
            const Int64 Before = TLazyPicture::MetafileRecordsPlayed();
            std::shared_ptr<TLazyPicture> Picture = TLazyPicture::FromFile(Path, Cell);
            ASSERT_NE(Picture, nullptr);
            // Fitted into the cell, shown at its own size in a larger one.
            const Integer W = Picture->Width(), H = Picture->Height();
            ASSERT_EQ(std::max(W, H), std::min<Integer>(Cell, std::max(Wide, High)));
            TBitmap* Shown = Picture->Bitmap();
            ASSERT_NE(Shown, nullptr);
            EXPECT_EQ(TLazyPicture::MetafileRecordsPlayed() - Before, Info.RecordCount);
            std::unique_ptr<TBitmap> Own(New<TBitmap>());
            Own->SetSize(W, H);
            Own->Canvas()->Brush()->SetColor(clWhite);
            Own->Canvas()->FillRect(TRect{0, 0, W, H});
            Own->Canvas()->StretchDraw(TRect{0, 0, W, H}, Whole.get());
            const std::vector<std::uint32_t> Cells = PixelsOf(Shown), Owns = PixelsOf(Own.get());
            ASSERT_EQ(Cells.size(), std::size_t(W) * H);
            int Differing = 0;
            for (std::size_t I = 0; I < Cells.size(); ++I)
                Differing += Cells[I] != Owns[I];
            EXPECT_EQ(Differing, 0);
        }
    }
}

// A file of as many records as a list reads, each only moving the pen, is cut at its price: a cell
// plays no more of them than its budget pays for at what a record of no shape costs.
TEST(LazyMetafile, AFileOfMovesIsCutAtItsPrice)
{
    const uitest::TempFolder Folder("lazy-moves");
    const RECT Frame{0, 0, 512 * 2540 / 96, 512 * 2540 / 96};
    HDC Rec = CreateEnhMetaFile(nullptr, nullptr, &Frame, nullptr);
    for (int I = 0; I < 100000; ++I)
        MoveToEx(Rec, I % 512, I / 512, nullptr);
    const TBytes Bytes = RecordedBytes(Rec);
    const std::string Path = Folder.File("moves.emf");
    WriteFile(Path, Bytes);
    for (const Integer Cell : {16, 128}) {
        SCOPED_TRACE("a cell of " + std::to_string(Cell));
        const Int64 Before = TLazyPicture::MetafileRecordsPlayed();
        std::shared_ptr<TLazyPicture> Picture = TLazyPicture::FromFile(Path, Cell);
        ASSERT_NE(Picture, nullptr);
        ASSERT_NE(Picture->Bitmap(), nullptr);
        const Int64 Played = TLazyPicture::MetafileRecordsPlayed() - Before;
        EXPECT_GT(Played, 0);
        EXPECT_LE(Played, MetafileBudget(Cell, Cell).Work / 4 + 1);
    }
}

// The records a drawing recorder makes of SetBkColor calls, Count of them.
TBytes BackgroundColours(int Count)
{
    const RECT Frame{0, 0, 512 * 2540 / 96, 512 * 2540 / 96};
    HDC Rec = CreateEnhMetaFile(nullptr, nullptr, &Frame, nullptr);
    for (int I = 0; I < Count; ++I)
        SetBkColor(Rec, COLORREF(I));
    return RecordedBytes(Rec);
}

// Where each count of a recorded file's records is: its numbers, its text and its bytes.
struct RecordCounts {
    std::size_t Ints, Text, Bytes, End;
};
std::uint32_t Get32(const TBytes& B, std::size_t At)
{
    return std::uint32_t(B[At]) | std::uint32_t(B[At + 1]) << 8 | std::uint32_t(B[At + 2]) << 16 |
           std::uint32_t(B[At + 3]) << 24;
}
void Set32(TBytes& B, std::size_t At, std::uint32_t V)
{
    for (int I = 0; I < 4; ++I)
        B[At + std::size_t(I)] = std::uint8_t(V >> (8 * I));
}
std::vector<RecordCounts> CountsOf(const TBytes& B)
{
    std::vector<RecordCounts> Records;
    for (std::size_t At = 48; At < B.size();) {
        RecordCounts R;
        R.Ints = At + 4;
        R.Text = R.Ints + 4 + 4 * std::size_t(Get32(B, R.Ints));
        R.Bytes = R.Text + 4 + Get32(B, R.Text);
        R.End = R.Bytes + 4 + Get32(B, R.Bytes);
        Records.push_back(R);
        At = R.End;
    }
    return Records;
}

// Which count of a record is grown.
enum class Grown { Ints, Text, Bytes };

// The drawing Bytes written to Path with its last record grown to Count numbers, characters or
// bytes (zeros after what it held, a sparse file quick to make): a bitmap's pixels declared Side
// pixels square.
void WriteGrown(const std::string& Path, TBytes Bytes, Grown Which, std::uint32_t Count,
                std::int32_t Side = 0)
{
    const RecordCounts Last = CountsOf(Bytes).back();
    const std::size_t At = Which == Grown::Ints ? Last.Ints : Which == Grown::Text ? Last.Text : Last.Bytes;
    Set32(Bytes, At, Count);
    if (Side > 0) {
        Set32(Bytes, Last.Ints + 4 + 4 * 4, std::uint32_t(Side));
        Set32(Bytes, Last.Ints + 4 + 5 * 4, std::uint32_t(Side));
    }
    // The counts after the one grown read as zeros.
    const std::size_t Size = At + 4 + std::size_t(Count) * (Which == Grown::Ints ? 4 : 1) +
                             (Which == Grown::Ints   ? 8
                              : Which == Grown::Text ? 4
                                                     : 0);
    WriteFile(Path, Bytes);
    ASSERT_EQ(::truncate(Path.c_str(), off_t(Size)), 0);
}

// A file of Count records each of the drawing's last record.
TBytes Repeated(const TBytes& Drawing, std::uint32_t Count)
{
    const RecordCounts Last = CountsOf(Drawing).back();
    const std::size_t Start = Last.Ints - 4;
    TBytes Many(Drawing.begin(), Drawing.begin() + std::ptrdiff_t(Start));
    Set32(Many, 44, Get32(Drawing, 44) - 1 + Count);
    Many.reserve(Start + Count * (Last.End - Start));
    for (std::uint32_t I = 0; I < Count; ++I)
        Many.insert(Many.end(), Drawing.begin() + std::ptrdiff_t(Start),
                    Drawing.begin() + std::ptrdiff_t(Last.End));
    return Many;
}

// A zigzag line of Points points across a drawing of 512 pixels, in the pen a drawing starts with.
TBytes LineDrawing(int Points)
{
    const RECT Frame{0, 0, 512 * 2540 / 96, 512 * 2540 / 96};
    HDC Rec = CreateEnhMetaFile(nullptr, nullptr, &Frame, nullptr);
    std::vector<POINT> Line;
    for (int I = 0; I < Points; ++I)
        Line.push_back({LONG(I * 511 / std::max(Points - 1, 1)), LONG(I % 2 ? 200 : 300)});
    Polyline(Rec, Line.data(), int(Line.size()));
    return RecordedBytes(Rec);
}

// A text of Length characters in the drawing of a cell.
TBytes TextDrawing(int Length)
{
    const RECT Frame{0, 0, 512 * 2540 / 96, 512 * 2540 / 96};
    HDC Rec = CreateEnhMetaFile(nullptr, nullptr, &Frame, nullptr);
    const std::string Text(std::size_t(Length), 'W');
    TextOut(Rec, 2, 2, Text.c_str(), int(Text.size()));
    return RecordedBytes(Rec);
}

// A cell reads each byte of its file once at most, however far its reading grows: each reading
// reads on from where the last stopped.
TEST(LazyMetafile, ACellReadsItsFileOnce)
{
    const uitest::TempFolder Folder("lazy-reads");
    const std::string Colours = Folder.File("colours.emf");
    WriteFile(Colours, BackgroundColours(100000));
    const std::string Map = Folder.File("map.emf");
    WriteFile(Map, OrdinaryDrawing(true));
    for (const std::string& Path : {Colours, Map})
        for (const Integer Cell : {16, 128, 1024}) {
            SCOPED_TRACE(Path + " in a cell of " + std::to_string(Cell));
            std::shared_ptr<TLazyPicture> Picture = TLazyPicture::FromFile(Path, Cell);
            ASSERT_NE(Picture, nullptr);
            const Int64 Before = TLazyPicture::BytesRead();
            EXPECT_NE(Picture->Bitmap(), nullptr);
            const Int64 Read = TLazyPicture::BytesRead() - Before;
            EXPECT_GT(Read, 0);
            EXPECT_LE(Read, Int64(std::filesystem::file_size(Path)));
        }
}

// Hostile drawings in cells of every size: a single record of each kind larger than any cell may
// read or draw, and many records each just under what one record of a cell may be. A cell reads no
// more of its file than its frame may read in all (MetafileReadBytes) and plays no more than its
// frame's price (MetafileBudget); a record whose kind and counts tell it passes what is left of
// either is not read at all, so a file of one such record is read no further than a cell's first
// reading (a unit of reading work, 64 bytes, for every 32 of its pixels).
TEST(LazyMetafile, AHostileDrawingIsReadNoFurtherThanItsCellAffords)
{
    const uitest::TempFolder Folder("lazy-hostile");
    struct File {
        std::string Path;
        bool OneRecord; // the file's last record alone is past what any cell affords
    };
    std::vector<File> Files;
    auto Add = [&](const char* Name, bool OneRecord) {
        Files.push_back({Folder.File(Name), OneRecord});
        return Files.back().Path;
    };
    // A record of no shape holding 30 MB of bytes it does not use.
    WriteGrown(Add("colour-30mb.emf", true), BackgroundColours(2), Grown::Bytes, 30u << 20);
    // A bitmap of 2,800 x 2,800 pixels (31 MB).
    WriteGrown(Add("bitmap-2800.emf", true), LogoDrawing(8, 8), Grown::Bytes, 2800u * 2800 * 4, 2800);
    // A line of 3.9 million points (31 MB).
    WriteGrown(Add("line-31mb.emf", true), LineDrawing(100), Grown::Ints, 31u << 18);
    // A text of 4 million characters: within the bytes a large cell may read, far past its price.
    WriteGrown(Add("text-4mb.emf", true), TextDrawing(10), Grown::Text, 4u << 20);
    // Many records each of 250 KB, 30 MB in all: colours, bitmaps of 256 x 250 pixels, lines of
    // 32,000 points.
    WriteFile(Add("colours-250kb.emf", false), [] {
        TBytes Colour = BackgroundColours(1);
        const RecordCounts Last = CountsOf(Colour).back();
        Set32(Colour, Last.Bytes, 250u << 10);
        Colour.resize(Colour.size() + (250u << 10));
        return Repeated(Colour, 120);
    }());
    WriteFile(Add("bitmaps-250kb.emf", false), Repeated(LogoDrawing(256, 250), 120));
    WriteFile(Add("lines-250kb.emf", false), Repeated(LineDrawing(32000), 120));
    for (const File& F : Files) {
        const Int64 FileSize = Int64(std::filesystem::file_size(F.Path));
        for (const Integer Cell : {16, 32, 128, 512, 1024}) {
            SCOPED_TRACE(F.Path + " in a cell of " + std::to_string(Cell));
            std::shared_ptr<TLazyPicture> Picture = TLazyPicture::FromFile(F.Path, Cell);
            ASSERT_NE(Picture, nullptr);
            const Integer W = Picture->Width(), H = Picture->Height();
            const Int64 Before = TLazyPicture::BytesRead();
            PictureReaderTally() = PictureTally{};
            EXPECT_NE(Picture->Bitmap(), nullptr);
            const Int64 Read = TLazyPicture::BytesRead() - Before;
            EXPECT_LE(Read, 48 + MetafileReadBytes(W, H));
            EXPECT_LT(Read, FileSize);
            if (F.OneRecord)
                EXPECT_LE(Read, std::max<Int64>(64 << 10, Int64(W) * H * 2) + 48);
            // What was kept draws within the frame's price, never refused for it.
            EXPECT_EQ(PictureReaderTally().Refused, 0);
            EXPECT_LE(PictureReaderTally().MostWork, MetafileBudget(W, H).Work);
        }
    }
    // What a cell may read grows with it, and stays under the largest file a picture may take.
    EXPECT_LT(MetafileReadBytes(16, 16), MetafileReadBytes(1024, 1024));
    EXPECT_LT(MetafileReadBytes(1024, 1024), Int64(30) << 20);
}

} // namespace

namespace {

// What a window that only counts the messages it is sent saw: the picker's items each time.
std::vector<Integer> AnsweredWithItems;
TVarAzadeViveriVuveDove* Watched = nullptr;
constexpr UINT WaitingMessage = WM_APP + 17;

LRESULT AnsweringProc(HWND Window, UINT Message, WPARAM W, LPARAM L)
{
    if (Message == WaitingMessage) {
        AnsweredWithItems.push_back(Watched->Items()->Count());
        return 0;
    }
    return DefWindowProc(Window, Message, W, L);
}

} // namespace

// Adding a large folder leaves the program answering: a message waiting when the folder is added
// is handled while the folder's pictures are still coming, and all of them come in the end.
TEST_F(ImageFolderTest, AddingALargeFolderLeavesTheProgramAnswering)
{
    const std::string Many = Dir + "/many";
    std::filesystem::create_directory(Many);
    const std::string Bmp = [] {
        const std::string Path = std::filesystem::temp_directory_path() / "one-small-picture.bmp";
        droptest::SolidBitmap(8, 8, 0x0000FF)->SaveToFile(Path);
        std::ifstream In(Path, std::ios::binary);
        std::string Bytes((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
        std::filesystem::remove(Path);
        return Bytes;
    }();
    constexpr int Files = 3000;
    for (int I = 0; I < Files; ++I)
        std::ofstream(Many + "/p" + std::to_string(I) + ".bmp", std::ios::binary) << Bmp;
    WNDCLASS Class{};
    Class.lpfnWndProc = AnsweringProc;
    Class.lpszClassName = "AnsweringWindow";
    RegisterClass(&Class);
    HWND Answering =
        CreateWindowEx(0, "AnsweringWindow", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(Answering, nullptr);
    Watched = P;
    AnsweredWithItems.clear();
    PostMessage(Answering, WaitingMessage, 0, 0);
    P->AddImagesFromFolder(Many + "/*.bmp", false);
    PumpUntilIdle();
    P->WaitForFolders();
    DestroyWindow(Answering);
    ASSERT_EQ(AnsweredWithItems.size(), 1u) << "the waiting message was never handled";
    EXPECT_LT(AnsweredWithItems[0], Files) << "answered only once every picture was read";
    EXPECT_EQ(P->Items()->Count(), Files);
}

namespace {

// The bytes this process has read from files so far (the kernel's count).
std::int64_t BytesReadSoFar()
{
    std::ifstream Io("/proc/self/io");
    std::string Key;
    std::int64_t Value = 0;
    while (Io >> Key >> Value)
        if (Key == "rchar:")
            return Value;
    return -1;
}

} // namespace

// Adding a folder of icons whose directories name 16,383 images spread from the start of the file
// to its end reads each file's directory and headers once, not a buffer of the file for each
// entry: the bytes read stay near the directories' and the headers' own.
TEST_F(ImageFolderTest, IconsOfSpreadEntriesAreAddedReadingTheirHeadersOnce)
{
    const std::string Icons = Dir + "/icons";
    std::filesystem::create_directory(Icons);
    constexpr int Count = 16383, Files = 40;
    // Sparse: the files cost no disk.
    const std::int64_t FileSize = (std::int64_t(32) << 20) - 4096;
    for (int F = 0; F < Files; ++F) {
        std::string B;
        auto Put16 = [&B](unsigned V) {
            B.push_back(char(V));
            B.push_back(char(V >> 8));
        };
        auto Put32 = [&](unsigned V) {
            Put16(V & 0xFFFF);
            Put16(V >> 16);
        };
        Put16(0);
        Put16(1);
        Put16(Count);
        for (int I = 0; I < Count; ++I) {
            B.append(4, '\0');
            Put16(1);
            Put16(32);
            Put32(40);
            // Entries alternate between just past the directory and the file's end.
            Put32(unsigned(I % 2 ? 262144 + std::int64_t(I) * 40 : FileSize - 40 - std::int64_t(I) * 40));
        }
        const std::string Path = Icons + "/i" + std::to_string(F) + ".ico";
        std::ofstream(Path, std::ios::binary) << B;
        std::filesystem::resize_file(Path, std::uintmax_t(FileSize));
    }
    const std::int64_t Before = BytesReadSoFar();
    ASSERT_GE(Before, 0);
    P->AddImagesFromFolder(Icons + "/*.ico", false);
    P->WaitForFolders();
    const std::int64_t Read = BytesReadSoFar() - Before;
    // Each file's first 256 KB, and its headers' 40 bytes each, with room to spare.
    const std::int64_t Expected = Files * (std::int64_t(256) * 1024 + std::int64_t(Count) * 40);
    EXPECT_LE(Read, 4 * Expected) << "bytes read adding " << Files << " icon files";
}

// A JPEG whose frame header comes after large application segments (a colour profile in several
// parts, metadata) is an ordinary photo: it is added to the picker and shows, as one without them.
TEST_F(ImageFolderTest, AJpegWithLargeSegmentsBeforeItsFrameIsAdded)
{
    const std::string Jpegs = Dir + "/jpegs";
    std::filesystem::create_directory(Jpegs);
    std::unique_ptr<TJPEGImage> Jpeg(New<TJPEGImage>());
    Jpeg->Assign(droptest::SolidBitmap(40, 30, 0x00FF00).get());
    Jpeg->SaveToFile(Jpegs + "/plain.jpg");
    std::ifstream In(Jpegs + "/plain.jpg", std::ios::binary);
    const std::string Plain((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
    for (const int Segments : {1, 3, 4, 6}) {
        std::string Segmented = Plain.substr(0, 2);
        for (int S = 0; S < Segments; ++S) {
            Segmented += "\xFF\xE2\xFF\xFF"; // an APP2 segment of 65,535 bytes
            Segmented += "ICC_PROFILE";
            Segmented.append(65535 - 2 - 11, char('a' + S));
        }
        Segmented += Plain.substr(2);
        std::ofstream(Jpegs + "/with" + std::to_string(Segments) + ".jpg", std::ios::binary) << Segmented;
    }
    P->AddImagesFromFolder(Jpegs + "/*.jpg", true);
    P->WaitForFolders();
    std::set<std::string> Captions;
    for (Integer I = 0; I < P->Items()->Count(); ++I)
        Captions.insert(P->Items()->Items(I)->Caption());
    EXPECT_EQ(Captions,
              (std::set<std::string>{"plain.jpg", "with1.jpg", "with3.jpg", "with4.jpg", "with6.jpg"}));
}

#include <jpeglib.h>

namespace {

// A progressive photo of side x side whose last scan, with its data, comes `repeats` times more:
// a file made to cost as much as a cell's budget lets it.
std::string RepeatedScanJpeg(int Side, int Repeats)
{
    jpeg_compress_struct C{};
    jpeg_error_mgr Err{};
    C.err = jpeg_std_error(&Err);
    jpeg_create_compress(&C);
    unsigned char* Out = nullptr;
    unsigned long OutSize = 0;
    jpeg_mem_dest(&C, &Out, &OutSize);
    C.image_width = JDIMENSION(Side);
    C.image_height = JDIMENSION(Side);
    C.input_components = 3;
    C.in_color_space = JCS_RGB;
    jpeg_set_defaults(&C);
    jpeg_simple_progression(&C);
    jpeg_start_compress(&C, TRUE);
    std::vector<unsigned char> Row(std::size_t(Side) * 3);
    for (int X = 0; X < Side; ++X) {
        Row[std::size_t(X) * 3] = std::uint8_t((X / 16) % 2 ? 200 : 60);
        Row[std::size_t(X) * 3 + 1] = 128;
        Row[std::size_t(X) * 3 + 2] = std::uint8_t(X * 255 / (Side - 1));
    }
    while (C.next_scanline < C.image_height) {
        JSAMPROW Rows[1] = {Row.data()};
        jpeg_write_scanlines(&C, Rows, 1);
    }
    jpeg_finish_compress(&C);
    jpeg_destroy_compress(&C);
    std::string File(reinterpret_cast<const char*>(Out), OutSize);
    std::free(Out);
    const std::size_t Last = File.rfind("\xFF\xDA");
    const std::string Scan = File.substr(Last, File.size() - 2 - Last);
    File.resize(File.size() - 2);
    for (int I = 0; I < Repeats; ++I)
        File += Scan;
    return File + "\xFF\xD9";
}

} // namespace

// A folder of 40 JPEGs made to cost shows in the picker's first opening for no more work in all
// than one small cell may spend, some half a second on the decoders' slowest paths as the pictures'
// budget reckons it: each hostile file gets a small part of that (the scans its cell needs, with
// their data), not a whole cell's budget, and its repeated scans are never read.
TEST_F(HostileFolderTest, AFolderOfCostlyJpegsOpensWithinHalfASecondsWork)
{
    for (const char* Left :
         {"notes.txt", "broken.bmp", "empty.bmp", "pipe.bmp", "zero.bmp", "huge.bmp", "red.bmp", "green.jpg"})
        std::filesystem::remove(Dir + "/" + Left);
    std::filesystem::remove(Dir + "/folder.bmp");
    const std::string Costly = RepeatedScanJpeg(2048, 50);
    for (int I = 0; I < 40; ++I)
        std::ofstream(Dir + "/costly" + std::to_string(I) + ".jpg", std::ios::binary) << Costly;
    P->AddImagesFromFolder(Dir + "/*.jpg", true);
    P->WaitForFolders();
    ASSERT_EQ(P->Items()->Count(), 40);
    PictureReaderTally() = PictureTally{};
    Open();
    PumpUntilIdle();
    const PictureTally Opening = PictureReaderTally();
    const std::int64_t HalfASecond = CellPictureBudget(0, 0).Work;
    EXPECT_GT(Opening.Reads, 0);
    EXPECT_LE(Opening.Work, HalfASecond) << Opening.Reads << " pictures read, the most work of one "
                                         << Opening.MostWork << ", " << Opening.Refused << " refused";
}

// A call another thread handed to the main thread frees the picker while the program waits for its
// folder: the wait runs that call among the folder's batches and must not read the freed picker
// (under the sanitizers a use of it fails) nor wait for ever for a folder nobody reads.
TEST_F(ImageFolderTest, APickerFreedByAQueuedCallWhileWaitingForItsFolder)
{
    ManyPictures(Dir + "/many", 1500);
    auto* Other = droptest::Place<TVarAzadeViveriVuveDove>(Form, 20, 60, 200, 24);
    bool Freed = false;
    std::thread Worker([&] {
        TThread::Queue(nullptr, [&] {
            Other->Free();
            Freed = true;
        });
    });
    Worker.join();
    Other->AddImagesFromFolder(Dir + "/many/*.bmp", true);
    Other->WaitForFolders();
    EXPECT_TRUE(Freed);
}
