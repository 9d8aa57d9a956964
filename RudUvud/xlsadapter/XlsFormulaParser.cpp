/*
 * Turns a formula's token array, stored in reverse Polish order, into formula text. RPNToString
 * sets up a TRPNDecoder, whose Run walks the tokens from Start to the end given by the size word
 * just before Start. Each operand's text is pushed on a TFormulaStack, and operators and functions
 * pop their operands and push the joined text, so the one text left at the end is the formula.
 * Array constants are read through a second cursor that starts after the tokens and moves on at
 * each array or memory-area token. Names, 3-D references and array or table pointers go through
 * the TFormulaContext, and an array pointer is decoded by a nested decoder that refuses further
 * pointers.
 */
#include "RudUvud/xlsadapter/XlsFormulaParser.h"

#include "RudUvud/xlsadapter/VovStack.h"
#include "RudUvud/xlsadapter/XlsFormulaMessages.h"
#include "RudUvud/xlsadapter/XlsFormulaTokens.h"
#include "RudUvud/xlsadapter/XlsMessages.h"
#include "RudUvud/xlsadapter/XlsTokenArray.h"
#include "platform/rtl/Conversions.h"

#include <vector>

using namespace zivXlsFormulaMessages;

namespace {

WideString W(const char* Text)
{
    return FmWide(Text);
}

WideString ColumnText(Word ColWord)
{
    // The bits under refColMask hold the 0-based column; adding 1 gives the 1-based number passed
    // to EncodeColumn, so a column field of 0 becomes 1.
    return FmWide(EncodeColumn((ColWord & refColMask) + 1));
}

WideString RowText(Word Row)
{
    // Rows are stored 0-based and shown 1-based: row word 0 prints as 1, and 65535 as 65536, since
    // the sum is taken as Integer.
    return FmWide(IntToStr(static_cast<Integer>(Row) + 1));
}

WideString QuoteString(const WideString& S)
{
    // Quotes are doubled on the wide text itself, so every character of the string survives.
    WideString out = W(fmStr);
    for (char16_t c : S) {
        out += c;
        // Only the first character of fmStr is matched, the same mark written at both ends; a
        // string holding one such mark comes out with it twice between the outer marks.
        if (c == fmStr[0])
            out += c;
    }
    return out + W(fmStr);
}

// Area text: whole columns and whole rows get their short forms unless ForceCells.
WideString AreaText(Word Row1, Word Row2, Word Col1, Word Col2, bool ForceCells)
{
    if (!ForceCells) {
        // Rows 0 through 0xFFFF cover every row, so only the columns are written, each with its
        // absolute mark when its relative bit is clear.
        if (Row1 == 0 && Row2 == 0xFFFF) {
            WideString s;
            if (!(Col1 & refColRelative))
                s += W(fmAbsoluteRef);
            s += ColumnText(Col1) + W(fmRangeSep);
            if (!(Col2 & refColRelative))
                s += W(fmAbsoluteRef);
            return s + ColumnText(Col2);
        }
        // Columns 0 through 255 cover every column, so only the rows are written; their absolute
        // marks still come from the row-relative bits, which live in the column words.
        if ((Col1 & refColMask) == 0 && (Col2 & refColMask) == 255) {
            WideString s;
            if (!(Col1 & refRowRelative))
                s += W(fmAbsoluteRef);
            s += RowText(Row1) + W(fmRangeSep);
            if (!(Col2 & refRowRelative))
                s += W(fmAbsoluteRef);
            return s + RowText(Row2);
        }
    }
    // Any other area, or any area when ForceCells, is written as its two corner cells joined by
    // the range separator.
    return FmCellText(Row1, Col1) + W(fmRangeSep) + FmCellText(Row2, Col2);
}

// Decodes one token array with a single result stack, so each decoder serves one Run; a nested
// formula gets a decoder of its own.
class TRPNDecoder {
public:
    TRPNDecoder(const Byte* aData, Integer aSize, TFormulaContext* aCells, bool aNested)
        : D(aData), Size(aSize), Cells(aCells), Nested(aNested)
    {
    }

    WideString Run(Integer Start);

private:
    // The whole record data: tokens are bounded by End, the array constant data after them by
    // Size.
    const Byte* D;
    Integer Size;
    TFormulaContext* Cells;
    // True for the decoder of an array formula's tokens, where a pointer token is refused.
    bool Nested;
    TFormulaStack St;
    Integer Pos = 0;
    Integer End = 0;
    // Read position in the data after the tokens, advanced by array and memory-area tokens in the
    // order they appear.
    Integer Extra = 0;
    // The current token byte, reported by every token error.
    Byte Raw = 0;

    void Need(Integer N) const
    {
        // Written as N > End - Pos so that Pos + N is never formed and cannot overflow.
        if (N > End - Pos)
            throw ETokenException(Raw);
    }
    void NeedExtra(Integer N) const
    {
        if (N > Size - Extra)
            throw ETokenException(Raw);
    }
    // Only tokens that need the sheet or the workbook call this, so a token array without them
    // decodes with a null context.
    TFormulaContext* Context() const
    {
        if (!Cells)
            XlsError(ErrNoReferences);
        return Cells;
    }
    void PushWithSpaces(const WideString& Text) { St.Push(St.PendingSpaces + Text); }
    void Binary(const char* Op);
    void Function(Integer FuncNum, Integer ArgCount, bool ByName);
    WideString ArrayConstant();
    WideString TableText(Word Row, Word Col);
};

// Reverse Polish puts the right operand on top, so it is popped first: tokens for 1, 2 and a
// subtraction pop "2", then "1", and push "1", the pending spaces, the operator and "2".
void TRPNDecoder::Binary(const char* Op)
{
    WideString right, left;
    St.Pop(right);
    St.Pop(left);
    St.Push(left + St.PendingSpaces + W(Op) + right);
}

void TRPNDecoder::Function(Integer FuncNum, Integer ArgCount, bool ByName)
{
    // A negative count, which a by-name call with no arguments gives, is taken as no arguments.
    std::vector<WideString> args(ArgCount > 0 ? static_cast<size_t>(ArgCount) : 0);
    // Arguments come off the stack last first, so they fill the vector from its end and come out
    // in written order.
    for (size_t i = args.size(); i > 0; --i)
        St.Pop(args[i - 1]);
    WideString name;
    // A function called by name had its name pushed before its arguments, so it lies just under
    // them; otherwise FuncNum has been checked against FuncNameCount by Run.
    if (ByName)
        St.Pop(name);
    else
        name = FuncNameArray()[FuncNum].FuncName;
    WideString text = St.PendingSpaces + name + W(fmOpenParen);
    for (size_t i = 0; i < args.size(); ++i) {
        if (i > 0)
            text += W(fmFunctionSep);
        text += args[i];
    }
    St.Push(text + W(fmCloseParen));
}

WideString TRPNDecoder::ArrayConstant()
{
    // The constant starts with a byte of columns less one and a word of rows less one: bytes 2, 1
    // and 0 give 3 columns in 2 rows, read row by row.
    NeedExtra(3);
    const Integer cols = D[Extra] + 1;
    const Integer rows = GetWord(D, Extra + 1) + 1;
    Extra += 3;
    WideString text = W(fmOpenArray);
    for (Integer r = 0; r < rows; ++r) {
        if (r > 0)
            text += W(fmArrayRowSep);
        for (Integer c = 0; c < cols; ++c) {
            if (c > 0)
                text += W(fmArrayColSep);
            NeedExtra(1);
            const Byte type = D[Extra];
            // Each item is a type byte then its value; numbers, booleans and errors take 9 bytes
            // in all, a string as many as FmReadString reports.
            switch (type) {
            case 1:
                NeedExtra(9);
                text += FmWide(FmFloatToStr(GetDouble(D, Extra + 1)));
                Extra += 9;
                break;
            case 2: {
                Integer size = 0;
                WideString s;
                // size is the string's length after the type byte, so the item ends at Extra + 1 +
                // size.
                if (!FmReadString(D, Extra + 1, Size, true, size, &s))
                    throw ETokenException(Raw);
                text += QuoteString(s);
                Extra += 1 + size;
                break;
            }
            case 4:
                NeedExtra(9);
                // Only a value byte of 1 reads as true.
                text += W(D[Extra + 1] == 1 ? fmTrue : fmFalse);
                Extra += 9;
                break;
            case 16:
                NeedExtra(9);
                text += FmWide(FmErrorText(D[Extra + 1]));
                Extra += 9;
                break;
            default:
                // An unknown item type is reported with the type byte itself, not the token byte.
                throw ETokenException(type);
            }
        }
    }
    return text + W(fmCloseArray);
}

WideString TRPNDecoder::TableText(Word Row, Word Col)
{
    // Words are read up to offset 14, so a table record shorter than 16 bytes is rejected before
    // any read.
    const ByteArray table = Context()->TableFormula(Row, Col);
    if (table.size() < 16)
        throw ETokenException(Raw);
    WideString s = W(fmOpenArray) + W(fmStartFormula) + W(fmTableText) + W(fmOpenParen) +
                   FmCellText(GetWord(table.data(), 8), GetWord(table.data(), 10)) + W(fmFunctionSep);
    // The second input cell, from the words at 12 and 14, is written only when bit 0x08 of the
    // word at 6 is set.
    if (GetWord(table.data(), 6) & 0x08)
        s += FmCellText(GetWord(table.data(), 12), GetWord(table.data(), 14));
    return s + W(fmCloseParen) + W(fmCloseArray);
}

WideString TRPNDecoder::Run(Integer Start)
{
    // Start must leave room for the size word at Start - 2 and lie within the data.
    if (Start < 2 || Start > Size)
        XlsError(zivXlsMessages::ErrReadingRecord);
    // FORMULA data decoded from 22 has its size at 20; a size of 7 makes the tokens bytes 22 to
    // 28, End 29, and array constants start at 29.
    End = Start + GetWord(D, Start - 2);
    if (End > Size)
        XlsError(zivXlsMessages::ErrReadingRecord);
    Extra = End;
    Pos = Start;
    // Dropped when a pointer token is met, since the braced text carries its own start mark.
    WideString prefix = W(fmStartFormula);

    while (Pos < End) {
        Raw = D[Pos];
        // Token bytes at or above ptgEnd are rejected before PtgBase is applied; Raw itself is
        // kept for error reports.
        if (Raw >= ptgEnd)
            throw ETokenException(Raw);
        const Byte id = PtgBase(Raw);
        // Tokens with no operand bytes take one byte; each case that reads more sets len and
        // checks it with Need before reading.
        Integer len = 1;
        switch (id) {
        case ptgExp:
        case ptgTbl: {
            // The token byte, then the row and column words of the cell the array or table formula
            // is anchored at.
            len = 5;
            Need(len);
            // A pointer inside an array formula's own tokens would make the decoder follow it
            // again and again: only the cell's own formula may point.
            if (Nested)
                throw ETokenException(Raw);
            const Word row = GetWord(D, Pos + 1), col = GetWord(D, Pos + 3);
            if (id == ptgExp) {
                const ByteArray arr = Context()->ArrayFormula(row, col);
                // ARRAY record data holds its tokens from 14; the inner decoder shares the context
                // but is Nested, so a pointer among its tokens fails.
                TRPNDecoder inner(arr.data(), static_cast<Integer>(arr.size()), Cells, true);
                // The inner Run returns the start mark and the text, so the result has the form
                // "{=...}".
                St.Push(W(fmOpenArray) + inner.Run(14) + W(fmCloseArray));
            } else {
                St.Push(TableText(row, col));
            }
            prefix.clear();
            break;
        }
        case ptgAdd:
            Binary(fmPlus);
            break;
        case ptgSub:
            Binary(fmMinus);
            break;
        case ptgMul:
            Binary(fmMul);
            break;
        case ptgDiv:
            Binary(fmDiv);
            break;
        case ptgPower:
            Binary(fmPower);
            break;
        case ptgConcat:
            Binary(fmAnd);
            break;
        case ptgLT:
            Binary(fmLT);
            break;
        case ptgLE:
            Binary(fmLE);
            break;
        case ptgEQ:
            Binary(fmEQ);
            break;
        case ptgGE:
            Binary(fmGE);
            break;
        case ptgGT:
            Binary(fmGT);
            break;
        case ptgNE:
            Binary(fmNE);
            break;
        case ptgIsect:
            Binary(fmIntersect);
            break;
        case ptgUnion:
            Binary(fmUnion);
            break;
        case ptgRange:
            Binary(fmRangeSep);
            break;
        case ptgUplus:
        case ptgUminus: {
            WideString x;
            St.Pop(x);
            // The sign goes before its operand, after the pending spaces.
            St.Push(St.PendingSpaces + W(id == ptgUplus ? fmPlus : fmMinus) + x);
            break;
        }
        case ptgPercent: {
            WideString x;
            St.Pop(x);
            // The percent sign follows its operand, with the pending spaces before it.
            St.Push(x + St.PendingSpaces + W(fmPercent));
            break;
        }
        case ptgParen: {
            WideString x;
            St.Pop(x);
            // Open spaces go before the open parenthesis and close spaces before the close one, as
            // set by space kinds 2 to 5.
            St.Push(St.PendingOpenSpaces + W(fmOpenParen) + x + St.PendingCloseSpaces + W(fmCloseParen));
            break;
        }
        case ptgMissArg:
            // An empty text, so a skipped argument shows as nothing between two separators.
            PushWithSpaces(WideString());
            break;
        case ptgStr: {
            WideString s;
            Integer size = 0;
            // The string is bounded by End; size is its length after the token byte.
            if (!FmReadString(D, Pos + 1, End, false, size, &s))
                throw ETokenException(Raw);
            len = 1 + size;
            PushWithSpaces(QuoteString(s));
            break;
        }
        case ptgAttr: {
            // The token byte, the option byte and a data word; a choose attribute adds its jump
            // table.
            len = 4;
            Need(len);
            const Byte options = D[Pos + 1];
            if (options & attrChoose) {
                // The data word counts the table's 2-byte entries: 3 entries make 2 * 3 + 6 = 12
                // bytes. The table is passed over and adds no text.
                len = 2 * GetWord(D, Pos + 2) + 6;
                Need(len);
            } else if (options & attrSum) {
                WideString x;
                St.Pop(x);
                // The one operand popped is wrapped in the name at index 4 of the function table.
                PushWithSpaces(FuncNameArray()[4].FuncName + W(fmOpenParen) + x + W(fmCloseParen));
            } else if (options & attrSpace) {
                // The byte at Pos + 2 picks where the characters go and the byte at Pos + 3 how
                // many; even kinds give blanks, odd kinds carriage returns.
                const Byte kind = D[Pos + 2];
                const WideString blanks(D[Pos + 3], u' ');
                const WideString returns(D[Pos + 3], u'\r');
                switch (kind) {
                case 0:
                    St.PendingSpaces = blanks;
                    break;
                case 1:
                    St.PendingSpaces = returns;
                    break;
                case 2:
                    St.PendingOpenSpaces = blanks;
                    break;
                case 3:
                    St.PendingOpenSpaces = returns;
                    break;
                case 4:
                    St.PendingCloseSpaces = blanks;
                    break;
                case 5:
                    St.PendingCloseSpaces = returns;
                    break;
                // Other kinds are read past without effect.
                default:
                    break;
                }
            }
            break;
        }
        // One byte each, adding no text.
        case ptgSheet:
        case ptgEndSheet:
            break;
        case ptgErr:
            len = 2;
            Need(len);
            PushWithSpaces(FmWide(FmErrorText(D[Pos + 1])));
            break;
        case ptgBool:
            len = 2;
            Need(len);
            // Only a value byte of 1 reads as true.
            PushWithSpaces(W(D[Pos + 1] == 1 ? fmTrue : fmFalse));
            break;
        case ptgInt:
            len = 3;
            Need(len);
            // An unsigned word, so the value is 0 to 65535.
            PushWithSpaces(FmWide(IntToStr(static_cast<Integer>(GetWord(D, Pos + 1)))));
            break;
        case ptgNum:
            len = 9;
            Need(len);
            PushWithSpaces(FmWide(FmFloatToStr(GetDouble(D, Pos + 1))));
            break;
        case ptgArray:
            // The token's own bytes after its id are passed over; its values come from the data
            // after the tokens.
            len = 8;
            Need(len);
            PushWithSpaces(ArrayConstant());
            break;
        case ptgFunc:
        case ptgFuncVar: {
            // A fixed-count function is the token and the function word; a variable one has an
            // argument-count byte between them, so Pos + len - 2 finds the word in either.
            len = id == ptgFunc ? 3 : 4;
            Need(len);
            const Integer num = GetWord(D, Pos + len - 2);
            // Bit 7 of the count byte is masked off: 0x83 means 3 arguments.
            Integer count = id == ptgFuncVar ? (D[Pos + 1] & 0x7F) : 0;
            // Number 255 in a variable call takes the name from the stack, and that name is
            // counted among the arguments, hence the decrement below.
            const bool byName = id == ptgFuncVar && num == 255;
            // A by-name call is not checked, since it does not index the table.
            if (!byName && num >= FuncNameCount)
                XlsError(zivXlsMessages::ErrXlsIndexOutBounds,
                         {Int64(num), AnsiString("Function name"), Int64(0), Int64(FuncNameCount - 1)});
            // A fixed-count function always takes the table's MaxArgs.
            if (id == ptgFunc)
                count = FuncNameArray()[num].MaxArgs;
            else if (byName)
                --count;
            Function(num, count, byName);
            break;
        }
        case ptgName:
            len = 5;
            Need(len);
            // The index is 1-based in the token, so 1 asks for name 0; ExternSheet -1 asks for a
            // defined name. The last two token bytes are not read.
            PushWithSpaces(Context()->GetName(-1, static_cast<Integer>(GetWord(D, Pos + 1)) - 1));
            break;
        case ptgRef:
        case ptgRefN:
            len = 5;
            Need(len);
            // A row word, then a column word carrying the relative bits; the N form is written the
            // same way.
            PushWithSpaces(FmCellText(GetWord(D, Pos + 1), GetWord(D, Pos + 3)));
            break;
        case ptgArea:
        case ptgAreaN:
            len = 9;
            Need(len);
            // The first and last rows, then the first and last columns.
            PushWithSpaces(AreaText(GetWord(D, Pos + 1), GetWord(D, Pos + 3), GetWord(D, Pos + 5),
                                    GetWord(D, Pos + 7), false));
            break;
        case ptgMemArea:
            len = 7;
            Need(len);
            // The area list is a count word, then that many 8-byte areas: a count of 2 takes 18
            // bytes. It is passed over so later array constants are read from the right place.
            NeedExtra(2);
            {
                const Integer count = GetWord(D, Extra);
                NeedExtra(2 + 8 * count);
                Extra += 2 + 8 * count;
            }
            break;
        case ptgMemErr:
        case ptgMemNoMem:
            len = 7;
            // Seven bytes and no text: the sub-expression tokens that follow supply it.
            Need(len);
            break;
        // The relative memory tokens: the token byte and the sub-expression size, nothing in the
        // extra data (only the absolute memory area lists its areas there).
        case ptgMemAreaN:
        case ptgMemNoMemN:
            len = 3;
            Need(len);
            break;
        case ptgMemFunc:
            // Three bytes and no text of its own.
            len = 3;
            Need(len);
            break;
        case ptgRefErr:
        case ptgAreaErr:
        case ptgRefErr3d:
        case ptgAreaErr3d:
            // Lengths of 5 and 9 for the sheet-local kinds, 7 and 11 for the 3-D ones; all read as
            // #REF!.
            len = id == ptgRefErr ? 5 : id == ptgRefErr3d ? 7 : id == ptgAreaErr ? 9 : 11;
            Need(len);
            PushWithSpaces(W(fmErrRef));
            break;
        case ptgNameX: {
            // The token byte, the EXTERNSHEET index word, the 1-based name word and two bytes not
            // read.
            len = 7;
            Need(len);
            const Integer ix = GetWord(D, Pos + 1);
            TFormulaContext* cells = Context();
            // A name of this workbook goes by its place in the NAME list, whatever sheet the entry
            // names, a deleted one among them; another book's name through an entry of a deleted
            // sheet reads #REF!.
            const WideString sheet = cells->GetSheetName(ix);
            const WideString text = cells->GetNameX(ix, static_cast<Integer>(GetWord(D, Pos + 3)) - 1);
            // The compare finds a GetNameX text that begins with the #REF! sheet part, as the
            // default GetNameX builds it.
            PushWithSpaces(sheet == W(fmErrRef) && text.compare(0, sheet.size(), sheet) == 0 ? sheet : text);
            break;
        }
        case ptgRef3d:
        case ptgArea3d: {
            // The token, the EXTERNSHEET index word, then the same words as a cell (7 bytes) or an
            // area (11 bytes); ForceCells keeps a whole-row or whole-column 3-D area in
            // corner-cell form.
            len = id == ptgRef3d ? 7 : 11;
            Need(len);
            // A reference into a deleted sheet reads #REF!, not as a cell of the formula's sheet.
            const WideString sheet = Context()->GetSheetName(GetWord(D, Pos + 1));
            if (sheet == W(fmErrRef))
                PushWithSpaces(sheet);
            else if (id == ptgRef3d)
                PushWithSpaces(sheet + FmCellText(GetWord(D, Pos + 3), GetWord(D, Pos + 5)));
            else
                PushWithSpaces(sheet + AreaText(GetWord(D, Pos + 3), GetWord(D, Pos + 5), GetWord(D, Pos + 7),
                                                GetWord(D, Pos + 9), true));
            break;
        }
        default:
            throw ETokenException(Raw);
        }
        // len covers the token byte and every operand byte read.
        Pos += len;
    }
    WideString top;
    // The text on top is the formula; the start mark goes in front unless a pointer token removed
    // it.
    St.Pop(top);
    return prefix + top;
}

} // namespace

// Both relative bits come from the column word, so the two words are all a cell text needs.
WideString FmCellText(Word Row, Word ColWord)
{
    WideString s;
    if (!(ColWord & refColRelative))
        s += W(fmAbsoluteRef);
    s += ColumnText(ColWord);
    if (!(ColWord & refRowRelative))
        s += W(fmAbsoluteRef);
    return s + RowText(Row);
}

WideString RPNToString(const Byte* Data, Integer DataSize, Integer Start, TFormulaContext* Cells)
{
    // A top-level decoder, not Nested, so the cell's own formula may point at an array or table
    // formula.
    TRPNDecoder dec(Data, DataSize, Cells, false);
    return dec.Run(Start);
}

WideString RPNToString(const ByteArray& Data, Integer Start, TFormulaContext* Cells)
{
    return RPNToString(Data.data(), static_cast<Integer>(Data.size()), Start, Cells);
}
