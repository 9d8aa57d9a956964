/*
 * Checks the query compiler by compiling query texts against a fixed test table and comparing the
 * dumped expression tree, or the single error the database reports, with an expected string. A
 * fixture opens a database in a temporary directory and gives two table descriptors its address.
 * Every compile goes through a helper that clears the captured reports first, so each case sees
 * only its own error. Separate tests cover well-formed texts, bound parameters, error messages and
 * their positions, and the limits on nesting depth, operator chains and operation count that turn
 * oversized texts into a compile error.
 */
#include "TestSupport.h"

#include "engine286/Compiler.h"
#include "engine286/Query.h"
#include "engine286/Records.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

namespace {

// Captures every error the compiler reports instead of acting on it, so a test can read back the
// message and position of a failed compile.
class CompilerTestDatabase : public dbDatabase {
public:
    // A null message is stored as an empty string, so the report can still be compared as text.
    void reportError(int errorClass, const char* msg, int arg) override
    {
        reports.push_back({errorClass, msg ? msg : "", arg});
    }
    struct Report {
        int errorClass;
        std::string message;
        // The report's integer argument; for compile errors the tests read it as the character
        // position of the fault.
        int position;
    };
    std::vector<Report> reports;
};

// Stored as a nested structure inside Shape; its members are named in queries as p.x and p.y.
struct Point {
    std::int32_t x;
    std::int32_t y;
};

// Row layout of the Shape table, with one field of each kind the compiler tells apart: boolean, 4-
// and 8-byte integers, real, string, reference, byte array, reference array, raw bytes and a
// structure.
struct Shape {
    bool b;
    std::int32_t i;
    std::int64_t l;
    double d;
    const char* s;
    oid_t r;
    dbAnyArray a;
    dbAnyArray refs;
    unsigned char raw[4];
    Point p;
};

// Row of the second table, used only as the target type of bound references in the parameter
// tests.
struct Other {
    std::int32_t n;
};

// Builds Shape's chained field list, each descriptor holding the field's name, its offset within
// Shape and its size. Both reference fields name Shape as their target, so r.r.s and refs[k]
// resolve back into this same table. p carries its own chain for x and y.
dbFieldDescriptor* describeShape()
{
    return describeBoolField(new dbFieldDescriptor("b", offsetof(Shape, b), 1, 0))
        ->chain(describeInt4Field(new dbFieldDescriptor("i", offsetof(Shape, i), 4, 0)))
        ->chain(describeInt8Field(new dbFieldDescriptor("l", offsetof(Shape, l), 8, 0)))
        ->chain(describeReal8Field(new dbFieldDescriptor("d", offsetof(Shape, d), 8, 0)))
        ->chain(describeStringField(new dbFieldDescriptor("s", offsetof(Shape, s), sizeof(char*), 0)))
        ->chain(describeReferenceField(new dbFieldDescriptor("r", offsetof(Shape, r), 4, 0), "Shape"))
        ->chain(describeInt1ArrayField(new dbFieldDescriptor("a", offsetof(Shape, a), sizeof(dbAnyArray), 0)))
        ->chain(describeReferenceArrayField(
            new dbFieldDescriptor("refs", offsetof(Shape, refs), sizeof(dbAnyArray), 0), "Shape"))
        ->chain(describeRawBinaryField(new dbFieldDescriptor("raw", offsetof(Shape, raw), 4, 0)))
        ->chain(describeStructureField(
            new dbFieldDescriptor("p", offsetof(Shape, p), sizeof(Point), 0),
            describeInt4Field(new dbFieldDescriptor("x", offsetof(Point, x), 4, 0))
                ->chain(describeInt4Field(new dbFieldDescriptor("y", offsetof(Point, y), 4, 0)))));
}

// Fixture with a fresh database for each test; the table descriptors are constructed after db and
// given its address.
class CompilerTest : public ::testing::Test {
protected:
    // The database file and its companion file both live in the per-test temporary directory, so
    // tests never share storage.
    void SetUp() override { ASSERT_TRUE(db.open(dir.File("c").c_str(), dir.File("c.fdb").c_str())); }
    void TearDown() override
    {
        db.close();
        db.unbindTables();
    }
    // The compiled tree, or "error: <message> @<position>".
    std::string compile(dbQuery& q)
    {
        // Cleared first so that the count checked below reflects only this compile.
        db.reports.clear();
        if (!compiler.compile(db, &shapes, q)) {
            // A failed compile should report exactly once; any other count comes back as its own
            // text, which matches no expected message.
            if (db.reports.size() != 1)
                return "error reported " + std::to_string(db.reports.size()) + " times";
            return "error: " + db.reports[0].message + " @" + std::to_string(db.reports[0].position);
        }
        // On success the tree is dumped, then each ORDER BY item is appended as ' | ' plus the
        // field name when the item names a field directly, or else the dump of its expression,
        // with ' desc' when it is not ascending. For example 'i > 0 order by s desc, i' gives
        // '(int.gt load.int4 i 0) | s desc | i'.
        std::string out = dbDumpExpression(q.tree.get());
        for (const dbOrderByItem& item : q.order) {
            out += item.field ? std::string(" | ") + item.field->name
                              : " | " + dbDumpExpression(item.expr.get());
            out += item.ascent ? "" : " desc";
        }
        return out;
    }
    std::string compile(const std::string& text)
    {
        dbQuery q(text.c_str());
        return compile(q);
    }
    // Reduces a compile to its bare error text for table-driven checks: the part between 'error: '
    // and the last ' @', or 'compiled: ' plus the tree when the text compiled. A wrong report
    // count also ends up under 'compiled: ', since it lacks the 'error: ' prefix.
    std::string message(const std::string& text)
    {
        std::string r = compile(text);
        if (r.rfind("error: ", 0) != 0)
            return "compiled: " + r;
        // Offset 7 is the length of 'error: '; cutting at the last ' @' keeps any ' @' that occurs
        // inside the message itself.
        return r.substr(7, r.rfind(" @") - 7);
    }

    TempDir dir;
    CompilerTestDatabase db;
    dbTableDescriptor shapes{"Shape", &db, sizeof(Shape), describeShape};
    // A second table with a single 4-byte integer n, named by bound references to check
    // dereferencing into a different table.
    dbTableDescriptor others{
        "Other", &db, sizeof(Other),
        [] { return describeInt4Field(new dbFieldDescriptor("n", offsetof(Other, n), 4, 0)); }};
    dbCompiler compiler;
};

TEST_F(CompilerTest, GoodQueriesCompileToTypedTrees)
{
    // Each text is paired with its dumped tree. The cases show implicit conversions (an integer
    // field against 1.5 gains int->real, and a literal 1 against a real field becomes 1.0). An IN
    // list folds into left-nested ORs, while a written OR chain nests to the right, and ^ groups
    // to the right. Structure fields load without a dereference, and an EXISTS over a constant
    // body reduces to that constant. Trailing words and comments are ignored, and ORDER BY length
    // of an array dumps as the array field itself.
    const struct {
        const char* text;
        const char* tree;
    } cases[] = {
        {"", "void"},
        {"i = 1", "(int.eq load.int4 i 1)"},
        {"1 = i", "(int.eq 1 load.int4 i)"},
        {"i = 1.5", "(real.eq (int->real load.int4 i) 1.5)"},
        {"d = 1", "(real.eq load.real8 d 1.0)"},
        {"s = 'a' || 'b'", "(str.eq load.string s (concat 'a' 'b'))"},
        {"s like 'ab%'", "(like load.string s 'ab%')"},
        {"s not like 'a\\%' escape '\\'", "(not (like.esc load.string s 'a\\%' '\\'))"},
        {"i between 1 and 10", "(int.between load.int4 i 1 10)"},
        {"d between 1 and 2.5", "(real.between load.real8 d 1.0 2.5)"},
        {"'b' in s", "(in.string 'b' load.string s)"},
        {"i in (1, 2, 3)", "(or (or (int.eq load.int4 i 1) (int.eq load.int4 i 2)) (int.eq load.int4 i 3))"},
        {"1 in a", "(in.array.int1 1 load.array a)"},
        {"r is null", "(isnull load.ref r)"},
        {"r is not null", "(not (isnull load.ref r))"},
        {"r = 0", "(ref.eq load.ref r (int->ref 0))"},
        {"r = current", "(ref.eq load.ref r current)"},
        {"r.i = 5", "(int.eq (load.int4@ i (deref load.ref r)) 5)"},
        {"r.r.s = 'x'", "(str.eq (load.string@ s (deref (load.ref@ r (deref load.ref r)))) 'x')"},
        {"p.x = 1", "(int.eq load.int4 x 1)"},
        {"r.p.y > 2", "(int.gt (load.int4@ y (deref load.ref r)) 2)"},
        {"length(s) > 3", "(int.gt (length load.string s) 3)"},
        {"length s > 3", "(int.gt (length load.string s) 3)"},
        {"upper(s) = 'ABC'", "(str.eq (upper load.string s) 'ABC')"},
        {"abs(i - 5) < 2", "(int.lt (int.abs (int.sub load.int4 i 5)) 2)"},
        {"integer(d) = 2", "(int.eq (real->int load.real8 d) 2)"},
        {"real(i) > 1.5", "(real.gt (int->real load.int4 i) 1.5)"},
        {"string(i) = '5'", "(str.eq (int->string load.int4 i) '5')"},
        {"s[0] = 65", "(int.eq (charat load.string s 0) 65)"},
        {"exists k: (a[k] = 1)", "(exists0 (int.eq (load.int1@ [] (elem load.array a var0)) 1))"},
        {"exists k: (refs[k] = current)",
         "(exists0 (ref.eq (load.ref@ [] (elem load.array refs var0)) current))"},
        {"exists k: (true)", "true"},
        {"not i = 1 and b", "(and (not (int.eq load.int4 i 1)) load.bool b)"},
        {"b = true", "(bool.eq load.bool b true)"},
        {"(i and 1) = 1", "(int.eq (int.and load.int4 i 1) 1)"},
        {"-2 ^ 2 = 4", "(int.eq (int.pow -2 2) 4)"},
        {"2 ^ 3 ^ 2 = 512", "(int.eq (int.pow 2 (int.pow 3 2)) 512)"},
        {"d ^ 2 > 1", "(real.gt (real.powi load.real8 d 2) 1.0)"},
        {"2 ^ d > 1", "(real.gt (real.pow 2.0 load.real8 d) 1.0)"},
        {"i - 1 - 2 = 0", "(int.eq (int.sub (int.sub load.int4 i 1) 2) 0)"},
        {"i = 1 or i = 2 or i = 3",
         "(or (int.eq load.int4 i 1) (or (int.eq load.int4 i 2) (int.eq load.int4 i 3)))"},
        {"where i = 1", "(int.eq load.int4 i 1)"},
        {"i = 1 -- note", "(int.eq load.int4 i 1)"},
        {"i = 1 xyz", "(int.eq load.int4 i 1)"},
        {"raw = raw", "(raw.eq load.raw raw load.raw raw)"},
        {"order by s", "void | s"},
        {"i > 0 order by s desc, i", "(int.gt load.int4 i 0) | s desc | i"},
        {"order by length(s)", "void | (length load.string s)"},
        {"order by length(a)", "void | a"},
        {"order by (i + l) desc", "void | (int.add load.int4 i load.int8 l) desc"},
        {"order by p.x", "void | x"},
    };
    // The text is streamed with a failure so that the failing case is named.
    for (const auto& c : cases)
        EXPECT_EQ(c.tree, compile(c.text)) << c.text;
}

TEST_F(CompilerTest, ParametersStandOnTheRightAndKeepTheirType)
{
    std::int32_t v = 3;
    dbQuery q;
    // A bound value written on the left of a comparison moves to the right with the operator
    // mirrored: 'param > i' compiles as i < param.
    q.bind(v).add(" > i");
    EXPECT_EQ("(int.lt load.int4 i param)", compile(q));
    dbQuery eq;
    // With a literal on the other side the parameter still goes to the right, so the literal 1
    // comes first in the tree.
    eq.bind(v).add(" = 1");
    EXPECT_EQ("(int.eq 1 param)", compile(eq));
    oid_t ref = 0;
    dbQuery deref;
    // A reference bound with its target table can be followed with '.', loading n from the
    // dereferenced row.
    deref.bindReference(ref, &others).add(".n = 2");
    EXPECT_EQ("(int.eq (load.int4@ n (deref param)) 2)", compile(deref));
    dbQuery untyped;
    // Without a target table, the field named after '.' cannot be resolved, so the compile fails
    // with Field not found.
    untyped.bindReference(ref, nullptr).add(".n = 2");
    EXPECT_EQ(0u, compile(untyped).find("error: Field not found"));
    dbQuery unknown;
    unknown.add("s = ").append(dbQueryElement::qVarUnknown, &v);
    // Takes the 29 characters after the 7-character 'error: ' prefix, the exact length of the
    // expected message, so the position suffix is left out.
    EXPECT_EQ("Parameter of unsupported type", compile(unknown).substr(7, 29));
}

TEST_F(CompilerTest, BadQueriesReportTheirMessage)
{
    // Long enough to exceed the accepted length of both a string constant and a name, so one text
    // serves both checks.
    const std::string longText(4097, 'x');
    // Messages are compared exactly, including the trailing newlines and spaces that some of them
    // carry; the last case checks that ORDER BY an array field compiles instead of failing.
    const struct {
        std::string text;
        const char* message;
    } cases[] = {
        {"s = 'abc", "Unterminated character constant"},
        {"s = '" + longText + "'", "String constant too long"},
        {"d = 1e", "Bad floating point constant"},
        {"d = 1.5e+", "Bad floating point constant"},
        {"l = 99999999999999999999", "Bad integer constant"},
        {"l = 9223372036854775808", "Bad integer constant"},
        {"i ! 1", "Invalid token '!'"},
        {"i | 1", "Invalid token '|'"},
        {longText + " = 1", "Name too long"},
        {"i # 1", "Invalid symbol"},
        {"s = \xe5\x90\x8d", "Invalid symbol"},
        {"i", "Conditional expression should have boolean type\n"},
        {"i and 1", "Conditional expression should have boolean type\n"},
        {"i = 1 or 2", "Bad operands for OR operator"},
        {"i = 1 and", "Bad operands for AND operator"},
        {"d = 's'", "operands of relation operator should be of intger, real or string type"},
        {"s = 1", "operands of relation operator should be of integer, real or string type"},
        {"i =", "operands of relation operator should be of integer, real or string type"},
        {"r > current", "References can be checked only for equality"},
        {"b > false", "Boolean variables can be checked only for equality"},
        {"s like 'a' escape 1", "String literal espected after ESCAPE"},
        {"s like 1", "operands of LIKE operator should be of string type"},
        {"i between 1 or 2", "AND expected"},
        {"d between 's' and 2", "operand of BETWEEN operator should be of integer, real or string type"},
        {"i between 's' and 2", "operands of BETWEEN operator should be of integer, real or string type"},
        {"1 in s", "Left operand of IN expression hasn't string type"},
        {"'x' in a", "Type of selective expression of IN operator doesn't match type of the array"},
        {"i in (1, 's')", "Expression 2 in right part of IN operator have incompatible type"},
        {"i in (5)", "List of expressions or array expected"},
        {"i in 5", "List of expressions or array expected"},
        {"i not = 1", "LIKE, BETWEEN or IN expected"},
        {"r is 1", "NULL expected"},
        {"r is not 1", "[NOT] NULL expected"},
        {"i is null", "IS [NOT] NULL predicate can be applied only to references"},
        {"s - s = ''", "Operation - is not defined for strings"},
        {"s + 1.5 = 1", "operands of arithmetic operators should be of integer or real type"},
        {"1.5 + s = 1", "operands of arithmetic operator should be of integer or real type"},
        {"i + 's' = 1", "operands of arithmentic operator should be of integer or real type"},
        {"s * 2 = 1", "operands of arithmentic operator should be of integer or real type"},
        {"s * 1.5 = 1", "operands of arithmetic operators should be of integer or real type"},
        {"1.5 / s = 1", "operands of arithmetic operator should be of integer or real type"},
        {"2 - s = 1", "operands of arithmentic operator should be of integer or real type"},
        {"s ^ 1.5 = 1", "operands of arithmetic operators should be of integer or real type"},
        {"p = 1", "'.' expected"},
        {"order by p", "'.' expected"},
        {"zz = 1", "Field not found"},
        {"I = 1", "Field not found"},
        {"p.foo = 1", "Field not found"},
        {"start from first follow by zz", "Field not found"},
        {"(i = 1", "')' expected"},
        {"-s = 'a'", "Unary minus can be applied only to integer or real expressions"},
        {"+i = 1", "Using of unary plus operator has no sence"},
        {"not s", "NOT operator can be applied only to integer or boolean expressions"},
        {"exists 1: (true)", "Free variable name expected"},
        {"exists k (true)", "':' expected"},
        {"exists k: 1", "Expresion in EXISTS clause should be of boolean type"},
        {"exists k: a[k] = 1", "Expresion in EXISTS clause should be of boolean type"},
        {"exists a1: (exists a2: (exists a3: (exists a4: (a[a4] = 1))))", "Too many nested EXISTS clauses\n"},
        {"length i = 1", "LENGTH function is defined only for arrays and strings"},
        {"lower i = 'a'", "LOWER function can be applied only to string argument"},
        {"upper i = 'a'", "UPPER function can be applied only to string argument"},
        {"abs s = 1", "ABS function can be applied only to integer or real expression"},
        {"integer i = 1", "INTEGER function can be applied only to expression of real type"},
        {"real d = 1", "REAL function can be applied only to expression of integer type"},
        {"string s = ''", "STRING function can be applied only to integer or real expression"},
        {"= 1", "operand expected"},
        {"i = )", "operand expected"},
        {"r. = 1", "identifier expected"},
        {"i.x = 1", "Left operand of '.' should be structure or reference"},
        {"s[1", "']' expected"},
        {"s[1 = 1] = 1", "Index should have integer type"},
        {"i[0] = 1", "Index can be applied only to arrays"},
        {"s['a'] = 1", "Index should have integer type"},
        {"start 1", "FROM expected after START"},
        {"start from 5", "FIRST, LAST or reference varaible expected"},
        {"start from first follow 1", "BY expected after FOLLOW"},
        {"start from first follow by 1", "Field name expected"},
        {"start from first follow by i",
         "Follow field should be of compatibale reference or array of reference type"},
        {"order i", "BY expected after ORDER"},
        {"order by i)", "Unbalanced parentheses "},
        {"order by a", "compiled: void | a"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.message, message(c.text)) << c.text;
}

TEST_F(CompilerTest, BadParametersReportTheirMessage)
{
    oid_t ref = 0;
    dbAnyArray arr;
    std::int32_t n = 0;
    unsigned char raw1[4] = {}, raw2[4] = {};
    const std::string prefix = "error: ";
    dbQuery q1;
    // A reference typed for Other cannot start a walk over Shape.
    q1.add("start from ").bindReference(ref, &others);
    EXPECT_EQ(0u, compile(q1).find(prefix + "Incompatiable type of reference variable"));
    dbQuery q2;
    // The same refusal for a bound array of references to the wrong table.
    q2.add("start from ").bindArrayOfRef(arr, &others);
    EXPECT_EQ(0u, compile(q2).find(prefix + "Incompatiable type of array of reference variable"));
    dbQuery q3;
    // A bound integer is neither kind of start value.
    q3.add("start from ").bind(n);
    EXPECT_EQ(0u, compile(q3).find(prefix + "Reference or array of reference variable expected"));
    dbQuery q4;
    // Two raw parameters compared with each other involve no record field, which is refused.
    q4.bindRaw(raw1).add(" = ").bindRaw(raw2);
    EXPECT_EQ(0u, compile(q4).find(
                      prefix + "Operations with raw binary types should include at least one record field"));
    dbQuery q5;
    // A bound array of references is not a scalar, so it cannot be an ORDER BY key.
    q5.add("order by ").bindArrayOfRef(arr, &shapes);
    EXPECT_EQ(0u, compile(q5).find(prefix + "Expressions in ORDER BY part should have scalar type"));
    dbQuery good;
    // A valid start reference with two follow fields compiles to an empty condition and records
    // both fields.
    good.add("start from ").bindReference(ref, &shapes).add(" follow by r, refs");
    EXPECT_EQ("void", compile(good));
    ASSERT_EQ(2u, good.follow.size());
    EXPECT_STREQ("refs", good.follow[0].field->name); // reverse text order
}

// Positions: the offending character for lexical errors, the start of the line after a line
// break, the start of an operand for type errors.
TEST_F(CompilerTest, ErrorPositions)
{
    // In the line-break case the '#' sits at offset 4 of the second line, counted from that line's
    // start. For an unknown field the expected position is one past the name's first character: 1
    // in 'zz = 1', and 7 in 'where zz = 1', where zz begins at 6.
    const struct {
        const char* text;
        int position;
    } cases[] = {
        {"s = 'abc", 4}, {"i # 1", 2},        {"i = 1 and\n  s # 1", 4}, {"i", 0}, {"i = 1 and s like 5", 16},
        {"zz = 1", 1},   {"where zz = 1", 7},
    };
    for (const auto& c : cases) {
        std::string r = compile(c.text);
        // The position is whatever follows the last '@' in the compile result.
        EXPECT_EQ(std::to_string(c.position), r.substr(r.rfind('@') + 1)) << c.text << ": " << r;
    }
}

// Hostile texts: a compile error, never a crash, a hang or unbounded memory.
TEST_F(CompilerTest, HostileTextsGetACompileError)
{
    // Each text overshoots one limit by far. Depth is exceeded by 100000 opening parentheses,
    // 50000 unary minuses or NOTs, or 20000 nested index brackets. Chain length is exceeded by
    // 20000-link chains of +, OR and ^. The operation count is exceeded by an IN list of 100001
    // values.
    std::string deep(100000, '(');
    std::string minus;
    for (int k = 0; k < 50000; k++)
        minus += "- ";
    std::string nots;
    for (int k = 0; k < 50000; k++)
        nots += "not ";
    std::string sum = "i";
    for (int k = 0; k < 20000; k++)
        sum += " + i";
    std::string ors = "i = 0";
    for (int k = 0; k < 20000; k++)
        ors += " or i = 1";
    std::string list = "i in (0";
    for (int k = 0; k < 100000; k++)
        list += ", 1";
    std::string powers = "i";
    for (int k = 0; k < 20000; k++)
        powers += " ^ 2";
    std::string index = "s";
    for (int k = 0; k < 20000; k++)
        index += "[s";
    // Each refusal names the limit the text went past.
    const std::string tooDeep = "Expression is too complex: nested more than 300 levels deep";
    const std::string tooHigh = "Expression is too complex: operators nested or chained more than 1000 deep";
    const std::string tooLarge = "Expression is too complex: more than 100000 operations";
    const struct {
        std::string text, expected;
    } refused[] = {
        {deep + "i = 1", tooDeep},
        {minus + "i = 1", tooDeep},
        {nots + "b", tooDeep},
        {sum + " = 1", tooHigh},
        {ors, tooHigh},
        {list + ") ", tooLarge},
        {powers + " = 1", tooHigh},
        {index, tooDeep},
    };
    // Only the first 40 characters of a failing text are printed.
    for (const auto& c : refused)
        EXPECT_EQ(c.expected, message(c.text)) << c.text.substr(0, 40);
    // Moderate sizes still compile.
    std::string fine = "i in (0";
    // 2001 values, far below the operation limit; on failure the first 100 characters of the
    // result are shown.
    for (int k = 0; k < 2000; k++)
        fine += ", " + std::to_string(k);
    EXPECT_EQ(0u, compile(fine + ")").find("(or")) << compile(fine + ")").substr(0, 100);
    // 250 levels of parentheses stay below the nesting limit of 300.
    EXPECT_EQ(0u, compile(std::string(250, '(') + "i = 1" + std::string(250, ')')).find("(int.eq"))
        << compile(std::string(250, '(') + "i = 1" + std::string(250, ')')).substr(0, 100);
}

// The nesting limit counts what a reader of the text counts: the parentheses, brackets and prefix
// operators around a term, each one level, up to the limit the message names.
TEST_F(CompilerTest, NestingUpToTheLimitCompilesAndOneMoreIsRefusedWithTheLimit)
{
    const std::string tooDeep = "Expression is too complex: nested more than 300 levels deep";
    // n parentheses on each side of one comparison give n levels.
    auto parens = [](int n) {
        return std::string(std::size_t(n), '(') + "i = 1" + std::string(std::size_t(n), ')');
    };
    // n stacked NOTs over the boolean field b give n levels.
    auto nots = [](int n) {
        std::string t;
        for (int k = 0; k < n; k++)
            t += "not ";
        return t + "b";
    };
    // Alternates NOT and an opening parenthesis, n/2 of each, so both kinds count toward the same
    // limit. both(300) has 150 of each, making 300 levels, and both(302) has 151 of each, making
    // 302 levels.
    auto both = [](int n) {
        std::string t;
        for (int k = 0; k < n / 2; k++)
            t += "not (";
        return t + "b" + std::string(std::size_t(n / 2), ')');
    };
    const struct {
        std::string name, atLimit, pastLimit;
    } cases[] = {
        {"parentheses", parens(300), parens(301)},
        {"prefix operators", nots(300), nots(301)},
        {"both", both(300), both(302)},
    };
    for (const auto& c : cases) {
        // A text that compiled starts with 'compiled: ' in the result of message.
        EXPECT_EQ(0u, message(c.atLimit).rfind("compiled: ", 0)) << c.name << ": " << message(c.atLimit);
        EXPECT_EQ(tooDeep, message(c.pastLimit)) << c.name;
    }
}

// A call nests its argument one level, as a prefix operator does: 300 levels of either compile,
// and 301 are refused with the message that names the nesting limit, whatever the construct.
// A chain of operators is refused only past the length its message names.
TEST_F(CompilerTest, CallsAndPrefixOperatorsCompileAtTheNestingLimitAndChainsUpToTheLimitTheyName)
{
    const std::string tooDeep = "Expression is too complex: nested more than 300 levels deep";
    // n copies of open, then the inner term, then n copies of close; for unary minus close is
    // empty.
    auto wrap = [](int n, const std::string& open, const std::string& inner, const std::string& close) {
        std::string t;
        for (int k = 0; k < n; k++)
            t += open;
        t += inner;
        for (int k = 0; k < n; k++)
            t += close;
        return t;
    };
    const struct {
        const char* name;
        std::string open, inner, close, after;
    } constructs[] = {
        {"unary minus", "- ", "i", "", " = 1"},
        {"abs calls", "abs(", "i", ")", " = 1"},
        {"lower calls", "lower(", "s", ")", " = 'a'"},
        {"upper calls", "upper(", "s", ")", " = 'A'"},
    };
    for (const auto& c : constructs) {
        const std::string atLimit = wrap(300, c.open, c.inner, c.close) + c.after;
        const std::string past = wrap(301, c.open, c.inner, c.close) + c.after;
        const std::string m = message(atLimit);
        EXPECT_EQ(0u, m.rfind("compiled: ", 0)) << c.name << " at 300: " << m.substr(0, 120);
        EXPECT_EQ(tooDeep, message(past)) << c.name << " at 301";
    }
    // A chain of 999 operators (1000 operands) is within the 1000 its message names: the leaves
    // do not count. One more operator is refused with that message.
    const std::string tooHigh = "Expression is too complex: operators nested or chained more than 1000 deep";
    const struct {
        const char* first;
        const char* link;
        const char* after;
    } chains[] = {
        {"i = 0", " or i = 1", ""},
        {"i = 0", " and i = 1", ""},
        {"i", " + i", " = 1"}, // the comparison is the chain's top: 999 + 1 operators
        {"s", " || s", " = 'a'"},
    };
    for (const auto& c : chains) {
        // Appends n links to the first term, giving n operators and n + 1 operands.
        auto chain = [&](int n) {
            std::string t = c.first;
            for (int k = 0; k < n; k++)
                t += c.link;
            return t + c.after;
        };
        const std::string m = message(chain(999));
        EXPECT_EQ(0u, m.rfind("compiled: ", 0)) << c.link << " x999: " << m.substr(0, 120);
        EXPECT_EQ(tooHigh, message(chain(1000))) << c.link << " x1000";
    }
    // A list of 50,000 values is well within 100,000 operations.
    std::string list = "i in (0";
    // Counting from 1 with the leading 0 gives 50000 values.
    for (int k = 1; k < 50000; k++)
        list += ", 1";
    EXPECT_EQ(0u, message(list + ")").rfind("compiled: ", 0)) << message(list + ")").substr(0, 120);
}

} // namespace
