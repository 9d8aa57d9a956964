/*
 * Compiles a query's token stream into a typed expression tree by recursive descent, then parses
 * the optional START FROM … FOLLOW BY and ORDER BY clauses into a dbCompiledQuery, which compile
 * copies into the dbQuery only on success. Precedence runs disjunction, conjunction, comparison,
 * addition, multiplication, power, userOperator, term, with fieldPath following '.' and '[' after
 * an operand. Every node is made through build, which takes the node's value type from the opcode
 * tables, counts operations against maxNodes and checks height against maxHeight; term checks
 * nesting against maxNesting. Any error throws dbQueryError, which compile catches and reports.
 * The parser methods share the lexer, the lookahead kept in lastToken, the EXISTS bindings and
 * these counters, and compile resets all of them first.
 */
#include "engine286/Compiler.h"

#include "engine286/Query.h"
#include "engine286/UserFunction.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

// Every message of the compiler, spelt as the engine has always reported them (including their
// misspellings and trailing newlines: callers match them verbatim).
namespace msg {
const char* const notBoolean = "Conditional expression should have boolean type\n";
const char* const badOr = "Bad operands for OR operator";
const char* const badAnd = "Bad operands for AND operator";
// compare raises this spelling when a side of a real comparison is neither integer nor real;
// relInteger below is the message for every other mismatched pair.
const char* const relIntger = "operands of relation operator should be of intger, real or string type";
const char* const relInteger = "operands of relation operator should be of integer, real or string type";
const char* const refEquality = "References can be checked only for equality";
const char* const boolEquality = "Boolean variables can be checked only for equality";
const char* const rawField = "Operations with raw binary types should include at least one record field";
const char* const escapeExpected = "String literal espected after ESCAPE";
const char* const likeTypes = "operands of LIKE operator should be of string type";
const char* const andExpected = "AND expected";
const char* const betweenOperand = "operand of BETWEEN operator should be of integer, real or string type";
const char* const betweenOperands = "operands of BETWEEN operator should be of integer, real or string type";
const char* const inLeftString = "Left operand of IN expression hasn't string type";
const char* const inArrayType = "Type of selective expression of IN operator doesn't match type of the array";
// A printf format: inListItem is filled with the 1-based position of the offending item of an IN
// list.
const char* const inListItem = "Expression %d in right part of IN operator have incompatible type";
const char* const listExpected = "List of expressions or array expected";
const char* const predicateExpected = "LIKE, BETWEEN or IN expected";
const char* const nullExpected = "NULL expected";
const char* const notNullExpected = "[NOT] NULL expected";
const char* const isNullRefs = "IS [NOT] NULL predicate can be applied only to references";
const char* const minusStrings = "Operation - is not defined for strings";
const char* const arithLeft = "operands of arithmetic operators should be of integer or real type";
const char* const arithRight = "operands of arithmetic operator should be of integer or real type";
const char* const arith = "operands of arithmentic operator should be of integer or real type";
const char* const dotExpected = "'.' expected";
const char* const fieldNotFound = "Field not found";
const char* const rparExpected = "')' expected";
const char* const unaryMinus = "Unary minus can be applied only to integer or real expressions";
const char* const unaryPlus = "Using of unary plus operator has no sence";
const char* const notOperand = "NOT operator can be applied only to integer or boolean expressions";
const char* const freeVarExpected = "Free variable name expected";
const char* const colExpected = "':' expected";
const char* const existsBoolean = "Expresion in EXISTS clause should be of boolean type";
const char* const tooManyExists = "Too many nested EXISTS clauses\n";
const char* const lengthArg = "LENGTH function is defined only for arrays and strings";
const char* const lowerArg = "LOWER function can be applied only to string argument";
const char* const upperArg = "UPPER function can be applied only to string argument";
const char* const absArg = "ABS function can be applied only to integer or real expression";
const char* const integerArg = "INTEGER function can be applied only to expression of real type";
const char* const realArg = "REAL function can be applied only to expression of integer type";
const char* const stringArg = "STRING function can be applied only to integer or real expression";
const char* const operandExpected = "operand expected";
const char* const identExpected = "identifier expected";
const char* const dotLeft = "Left operand of '.' should be structure or reference";
const char* const rbrExpected = "']' expected";
const char* const indexArrays = "Index can be applied only to arrays";
const char* const indexInteger = "Index should have integer type";
const char* const fromExpected = "FROM expected after START";
const char* const refVarType = "Incompatiable type of reference variable";
const char* const arrayVarType = "Incompatiable type of array of reference variable";
const char* const refVarExpected = "Reference or array of reference variable expected";
const char* const startExpected = "FIRST, LAST or reference varaible expected";
const char* const followBy = "BY expected after FOLLOW";
const char* const fieldNameExpected = "Field name expected";
const char* const followType = "Follow field should be of compatibale reference or array of reference type";
const char* const orderBy = "BY expected after ORDER";
const char* const unbalanced = "Unbalanced parentheses ";
const char* const orderScalar = "Expressions in ORDER BY part should have scalar type";
// Added: limits that keep hostile texts from exhausting the stack or memory, and parameters the
// evaluator could not read.
// Each says the limit the text went past.
const std::string tooDeep =
    "Expression is too complex: nested more than " + std::to_string(dbCompiler::maxNesting) + " levels deep";
const std::string tooHigh = "Expression is too complex: operators nested or chained more than " +
                            std::to_string(dbCompiler::maxHeight) + " deep";
const std::string tooLarge =
    "Expression is too complex: more than " + std::to_string(dbCompiler::maxNodes) + " operations";
const char* const unsupportedParam = "Parameter of unsupported type";
// Raised when a function of two or more arguments is called with a single operand rather than a
// parenthesised list; tooFewParams is raised when a list has too few items.
const char* const tooFewParamsNoList = "Too few paramters for user defined function";
const char* const tooManyParams = "Too many parameters for user defined function";
const char* const tooFewParams = "Too few parameters for user defined function";
const char* const functionParams = "User function should receive parameters of boolean, integer, real, "
                                   "string, reference or user defined type";
const char* const operatorParam = "User function should receive parameter of boolean, integer, real, string, "
                                  "reference or user defined type";
const char* const incompatibleArg = "Incompatible function argument";
const char* const operatorArity = "Only function with two arguments can be used as operator";
} // namespace msg

namespace {

// Value type of each opcode.
struct OpcodeTables {
    // Value type produced by each opcode, as stored into a node's type by build.
    std::uint8_t type[dbvmCount];
    // Number of operands each opcode takes; 0 for leaves and for opcodes not set below.
    std::uint8_t operands[dbvmCount];
    // For each comparison, the opcode that gives the same result with its operands swapped; every
    // other opcode maps to itself.
    std::uint8_t mirror[dbvmCount];
    OpcodeTables()
    {
        // Indexed by the offset from dbvmLoadBool, which loadField makes equal to the field's type
        // code, so entry i is the value type a load of a field of type i yields.
        static const std::uint8_t loadType[10] = {tpBoolean,        tpInteger,   tpInteger, tpInteger,
                                                  tpInteger,        tpReal,      tpReal,    tpStringValue,
                                                  tpReferenceValue, tpArrayValue};
        // Defaults: an opcode not set below is a boolean with no operands and is its own mirror.
        for (int i = 0; i < dbvmCount; i++) {
            type[i] = tpBoolean;
            operands[i] = 0;
            mirror[i] = std::uint8_t(i);
        }
        for (int i = 0; i < 10; i++) {
            type[dbvmLoadBool + i] = type[dbvmLoadSelfBool + i] = loadType[i];
            operands[dbvmLoadBool + i] = 1;
        }
        // Only the first nine load types have invoke opcodes; loadField maps field types 10 to 18
        // onto them.
        for (int i = 0; i < 9; i++) {
            type[dbvmInvokeBool + i] = type[dbvmInvokeSelfBool + i] = loadType[i];
            operands[dbvmInvokeBool + i] = 1;
        }
        type[dbvmLoadRawBinary] = type[dbvmLoadSelfRawBinary] = tpRawBinaryValue;
        operands[dbvmLoadRawBinary] = 1;
        // The in-array family runs from dbvmInArrayBool to dbvmInString; comparison picks a member
        // by adding the array's element type to dbvmInArrayBool.
        for (int i = dbvmInArrayBool; i <= dbvmInString; i++)
            operands[i] = 2;
        type[dbvmLengthArray] = type[dbvmLengthString] = tpInteger;
        operands[dbvmLengthArray] = operands[dbvmLengthString] = 1;
        type[dbvmGetAt] = type[dbvmCharAt] = tpInteger;
        operands[dbvmGetAt] = operands[dbvmCharAt] = 2;
        // Indexed by the offset from dbvmVarBool; term forms that opcode as dbvmVarBool - 1 +
        // paramType, so entry i gives the value type of parameter type i + 1.
        static const std::uint8_t varType[14] = {
            tpBoolean,    tpInteger,    tpInteger,        tpInteger,     tpInteger,
            tpReal,       tpReal,       tpStringValue,    tpStringValue, tpReferenceValue,
            tpArrayValue, tpArrayValue, tpRawBinaryValue, tpStringValue};
        for (int i = 0; i < 14; i++)
            type[dbvmVarBool + i] = varType[i];
        // Every opcode in the range dbvmCurrent to dbvmNull yields a reference.
        for (int i = dbvmCurrent; i <= dbvmNull; i++)
            type[i] = tpReferenceValue;
        type[dbvmIntConst] = tpInteger;
        type[dbvmRealConst] = tpReal;
        type[dbvmStringConst] = tpStringValue;
        operands[dbvmOr] = operands[dbvmAnd] = 2;
        operands[dbvmNot] = operands[dbvmIsNull] = 1;
        // Operand counts of the ten integer opcodes from dbvmNegInt on, in opcode order; all of
        // them produce integers.
        static const std::uint8_t intOps[10] = {1, 2, 2, 2, 2, 2, 2, 1, 1, 2};
        for (int i = 0; i < 10; i++) {
            type[dbvmNegInt + i] = tpInteger;
            operands[dbvmNegInt + i] = intOps[i];
        }
        // Likewise the operand counts of the eight real opcodes from dbvmNegReal on.
        static const std::uint8_t realOps[8] = {1, 2, 2, 2, 2, 1, 2, 2};
        for (int i = 0; i < 8; i++) {
            type[dbvmNegReal + i] = tpReal;
            operands[dbvmNegReal + i] = realOps[i];
        }
        // Each comparison family lays out six two-operand relations at offsets 0 to 5, plus a
        // three-operand between at cmpBetween. The mirror swaps greater with less and
        // greater-or-equal with less-or-equal, so a > b can become b < a; equality, inequality and
        // between stay themselves.
        for (int family : {int(dbvmEqInt), int(dbvmEqBinary), int(dbvmEqReal), int(dbvmEqString)}) {
            for (int i = 0; i < 6; i++)
                operands[family + i] = 2;
            operands[family + cmpBetween] = 3;
            mirror[family + cmpGt] = std::uint8_t(family + cmpLt);
            mirror[family + cmpLt] = std::uint8_t(family + cmpGt);
            mirror[family + cmpGe] = std::uint8_t(family + cmpLe);
            mirror[family + cmpLe] = std::uint8_t(family + cmpGe);
        }
        operands[dbvmEqBool] = operands[dbvmNeBool] = operands[dbvmEqReference] = operands[dbvmNeReference] =
            2;
        operands[dbvmLike] = 2;
        operands[dbvmLikeEsc] = 3;
        type[dbvmUpper] = type[dbvmLower] = tpStringValue;
        operands[dbvmUpper] = operands[dbvmLower] = 1;
        type[dbvmIntToReference] = tpReferenceValue;
        type[dbvmIntToReal] = tpReal;
        type[dbvmRealToInt] = tpInteger;
        type[dbvmIntToString] = type[dbvmRealToString] = tpStringValue;
        for (int i = dbvmIntToReference; i <= dbvmRealToString; i++)
            operands[i] = 1;
        type[dbvmStringConcat] = tpStringValue;
        operands[dbvmStringConcat] = 2;
        type[dbvmDeref] = tpReferenceValue;
        operands[dbvmDeref] = 1;
        operands[dbvmExists] = 1;
        type[dbvmVariable] = tpFreeVar;
        type[dbvmList] = tpList;
        operands[dbvmList] = 2;
        // Twenty-four user-function kinds. Kinds 0 to 11 take their result from groups of three
        // (kind 4 gives results[1], an integer); kinds 12 to 23 cycle through the four (kind 21
        // gives results[1]). Kinds below 16 take one operand, 16 to 19 two, 20 to 23 three.
        for (int k = 0; k < 24; k++) {
            static const std::uint8_t results[4] = {tpBoolean, tpInteger, tpReal, tpStringValue};
            type[dbvmFuncBase + k] = k < 12 ? results[k / 3] : results[k % 4];
            operands[dbvmFuncBase + k] = k < 16 ? 1 : (k < 20 ? 2 : 3);
        }
        // The node term returns when the text has no condition; compile accepts a tree of this
        // type.
        type[dbvmVoid] = tpVoid;
    }
};

// The tables are built once, on the first call, and shared by all later lookups.
const OpcodeTables& tables()
{
    static const OpcodeTables t;
    return t;
}

// Every opcode from dbvmVarBool to dbvmVarUnknown reads a query parameter; compare moves such
// operands to the right-hand side.
bool isParameter(const dbExprNode* n)
{
    return n->cop >= dbvmVarBool && n->cop <= dbvmVarUnknown;
}
// Matches both raw-binary loads, with or without a base; either one carries the field descriptor
// whose comparator and size the binary comparisons read.
bool isSelfRawLoad(const dbExprNode* n)
{
    return n->cop == dbvmLoadSelfRawBinary || n->cop == dbvmLoadRawBinary;
}
bool isIntOrReal(int t)
{
    return t == tpInteger || t == tpReal;
}

} // namespace

// Codes outside the table yield tpVoid; operand counts fall back to 0 and mirrors to the code
// itself.
int dbOpcodeValueType(int cop)
{
    return cop >= 0 && cop < dbvmCount ? int(tables().type[cop]) : int(tpVoid);
}
int dbOpcodeOperands(int cop)
{
    return cop >= 0 && cop < dbvmCount ? tables().operands[cop] : 0;
}
int dbMirroredOpcode(int cop)
{
    return cop >= 0 && cop < dbvmCount ? tables().mirror[cop] : cop;
}

// A node owns its three operand pointers; unused slots are null, and deleting null does nothing.
dbExprNode::~dbExprNode()
{
    for (dbExprNode* op : operand)
        delete op;
}

// A deep copy: operands are cloned recursively, while the descriptor, table, parameter-address and
// function pointers are copied as pointers, so a clone shares them with the original. The IN-list
// expansion relies on this to give each comparison its own left operand.
std::unique_ptr<dbExprNode> dbExprNode::clone() const
{
    auto n = std::make_unique<dbExprNode>(cop, type);
    n->offs = offs;
    n->field = field;
    n->refTable = refTable;
    n->ivalue = ivalue;
    n->fvalue = fvalue;
    n->svalue = svalue;
    n->paramAddress = paramAddress;
    n->comparator = comparator;
    n->function = function;
    n->height = height;
    for (int i = 0; i < 3; i++)
        n->operand[i] = operand[i] ? operand[i]->clone().release() : nullptr;
    return n;
}

// ---- Compiler -------------------------------------------------------------------------------

namespace {
// A nesting level, counted on the way in and released on every way out.
struct NestingGuard {
    // Counter that is raised while the guard lives; step 0 leaves it unchanged.
    int& level;
    int step;
    NestingGuard(int& l, int step) : level(l), step(step) { level += step; }
    ~NestingGuard() { level -= step; }
};
} // namespace

// Keeps the token in lastToken so a loop that tested get()'s result can give the token back with
// unget(lastToken).
int dbCompiler::get()
{
    lastToken = lex.get();
    return lastToken;
}

// A negative position means the token just read (currPos - 1, never below 0). Positions are
// clamped to firstPos, which a WHERE keyword moves forward, and shifted by lineAdjustment unless
// the sum would be negative. This always throws, so callers write error(...) with no return after
// it.
void dbCompiler::error(const char* message, int position)
{
    if (position < 0)
        position = lex.currPos > 0 ? lex.currPos - 1 : 0;
    if (position < lex.firstPos)
        position = lex.firstPos;
    if (position + lex.lineAdjustment >= 0)
        position += lex.lineAdjustment;
    throw dbQueryError{message, position};
}

namespace {
// Operations in a tree: the nodes that are not leaves.
int operationsIn(const dbExprNode* n)
{
    // Counts inner nodes only: a + b * c holds two operations, and a lone field or constant holds
    // none.
    if (!n || (!n->operand[0] && !n->operand[1] && !n->operand[2]))
        return 0;
    return 1 + operationsIn(n->operand[0]) + operationsIn(n->operand[1]) + operationsIn(n->operand[2]);
}
} // namespace

// Every node built through make counts toward maxNodes; only the list cells and IN-list ors use
// build directly with counted false.
dbCompiler::Node dbCompiler::make(int cop, Node a, Node b, Node c)
{
    return build(cop, std::move(a), std::move(b), std::move(c), true);
}

// Counts the operations a text asks for against maxNodes: leaves (fields, constants: each one a
// token of the text) and the structure of lists (their cells, the or joining the comparisons of
// an in-list) are not operations.
dbCompiler::Node dbCompiler::build(int cop, Node a, Node b, Node c, bool counted)
{
    // The count is checked before the node is made, so the operation that would be number maxNodes
    // + 1 is refused.
    const bool leaf = !a && !b && !c;
    if (counted && !leaf && ++nodes > maxNodes)
        error(msg::tooLarge.c_str());
    auto n = std::make_unique<dbExprNode>(cop, dbOpcodeValueType(cop));
    int h = 0;
    Node* ops[3] = {&a, &b, &c};
    for (int i = 0; i < 3; i++) {
        if (*ops[i]) {
            if ((*ops[i])->height > h)
                h = (*ops[i])->height;
            n->operand[i] = ops[i]->release();
        }
    }
    // A leaf (a field, a constant) has no height: a chain of n operators is n high.
    n->height = leaf ? 0 : h + 1;
    if (n->height > maxHeight)
        error(msg::tooHigh.c_str());
    return n;
}

dbCompiler::Node dbCompiler::makeInt(std::int64_t v)
{
    // Constants are leaves, so they never add to the node count.
    Node n = make(dbvmIntConst);
    n->ivalue = v;
    return n;
}

dbCompiler::Node dbCompiler::makeReal(double v)
{
    Node n = make(dbvmRealConst);
    n->fvalue = v;
    return n;
}

// Integer operands of real operations: a constant becomes a real constant, anything else gets
// a conversion node.
dbCompiler::Node dbCompiler::toReal(Node n)
{
    // Folded in place: the constant 3 turns into the real 3.0 and no conversion node is added.
    if (n->cop == dbvmIntConst) {
        n->cop = dbvmRealConst;
        n->type = tpReal;
        n->fvalue = double(n->ivalue);
        return n;
    }
    return make(dbvmIntToReal, std::move(n));
}

// All parser state is reset, so one compiler can serve many queries. query.destroy() runs first,
// so a failed compile leaves the query emptied rather than holding an earlier tree.
bool dbCompiler::compile(dbDatabase& db, dbTableDescriptor* tbl, dbQuery& query)
{
    query.destroy();
    table = tbl;
    nesting = 0;
    nodes = 0;
    bindings.clear();
    pendingStructure = nullptr;
    pendingBase.reset();
    lex.reset(query.elements(), query.positionOffset);
    lastMessage = nullptr;
    dbCompiledQuery result;
    try {
        Node tree = disjunction();
        // A top-level condition that is neither boolean nor empty is reported at position 0 and
        // does not throw.
        if (tree->type != tpBoolean && tree->type != tpVoid) {
            lastMessage = msg::notBoolean;
            lastPosition = 0;
            db.reportError(QueryError, msg::notBoolean, 0);
            return false;
        }
        result.tree = std::move(tree);
        // After the condition, an optional START clause and then an optional ORDER clause are
        // parsed, in that order only.
        int tkn = get();
        if (tkn == tkn_start) {
            startFrom(result);
            tkn = get();
        }
        if (tkn == tkn_order)
            orderBy(result);
        // Tokens after the clauses are ignored.
    } catch (const dbQueryError& e) {
        lastMessage = e.message;
        lastPosition = e.position;
        db.reportError(QueryError, e.message, lastPosition);
        return false;
    }
    // The query's fields are filled only after every clause compiled without error.
    query.tree = std::move(result.tree);
    query.order = std::move(result.order);
    query.follow = std::move(result.follow);
    query.startFrom = result.startFrom;
    query.root = result.root;
    query.table = tbl;
    return true;
}

// For a or b or c the items are a, b and c; the fold gives or(b, c) and then or(a, or(b, c)). Two
// integers combine with dbvmOrInt instead of the boolean or.
dbCompiler::Node dbCompiler::disjunction()
{
    // or is right-nested: collect the operands, then fold from the right. A loop, not recursion,
    // so that long chains do not deepen the parser's stack.
    std::vector<Node> items;
    std::vector<int> positions;
    for (;;) {
        // Each operand's start position is recorded; an error names the right operand of the or
        // that failed, positions[i + 1].
        positions.push_back(pos());
        items.push_back(conjunction());
        if (get() != tkn_or) {
            unget(lastToken);
            break;
        }
    }
    Node right = std::move(items.back());
    // Runs i from size - 2 down to 0; a single item skips the loop and is returned untouched.
    for (std::size_t i = items.size() - 1; i-- > 0;) {
        Node left = std::move(items[i]);
        if (left->type == tpBoolean && right->type == tpBoolean)
            right = make(dbvmOr, std::move(left), std::move(right));
        else if (left->type == tpInteger && right->type == tpInteger)
            right = make(dbvmOrInt, std::move(left), std::move(right));
        else
            error(msg::badOr, positions[i + 1]);
    }
    return right;
}

// The same collect-and-fold as disjunction, one level tighter: and binds before or, and two
// integers combine with dbvmAndInt.
dbCompiler::Node dbCompiler::conjunction()
{
    std::vector<Node> items;
    std::vector<int> positions;
    for (;;) {
        positions.push_back(pos());
        items.push_back(comparison());
        if (get() != tkn_and) {
            unget(lastToken);
            break;
        }
    }
    Node right = std::move(items.back());
    for (std::size_t i = items.size() - 1; i-- > 0;) {
        Node left = std::move(items[i]);
        if (left->type == tpBoolean && right->type == tpBoolean)
            right = make(dbvmAnd, std::move(left), std::move(right));
        else if (left->type == tpInteger && right->type == tpInteger)
            right = make(dbvmAndInt, std::move(left), std::move(right));
        else
            error(msg::badAnd, positions[i + 1]);
    }
    return right;
}

// A relational comparison of left and right; op is a dbCompareOp (eq to le).
dbCompiler::Node dbCompiler::compare(Node left, Node right, int op, int leftPos, int rightPos)
{
    Node result;
    int lt = left->type, rt = right->type;
    if (lt == tpReal || rt == tpReal) {
        if (lt == tpInteger)
            left = toReal(std::move(left));
        else if (lt != tpReal)
            error(msg::relIntger, leftPos);
        if (rt == tpInteger)
            right = toReal(std::move(right));
        else if (rt != tpReal)
            error(msg::relIntger, rightPos);
        result = make(dbvmEqReal + op, std::move(left), std::move(right));
    } else if (lt == tpInteger && rt == tpInteger) {
        result = make(dbvmEqInt + op, std::move(left), std::move(right));
    } else if (lt == tpStringValue && rt == tpStringValue) {
        result = make(dbvmEqString + op, std::move(left), std::move(right));
    } else if ((lt == tpReferenceValue || lt == tpInteger) && (rt == tpReferenceValue || rt == tpInteger)) {
        if (op != cmpEq && op != cmpNe)
            error(msg::refEquality, rightPos);
        if (lt == tpInteger)
            left = make(dbvmIntToReference, std::move(left));
        if (rt == tpInteger)
            right = make(dbvmIntToReference, std::move(right));
        result = make(dbvmEqReference + op, std::move(left), std::move(right));
    } else if (lt == tpBoolean && rt == tpBoolean) {
        if (op != cmpEq && op != cmpNe)
            error(msg::boolEquality, rightPos);
        result = make(dbvmEqBool + op, std::move(left), std::move(right));
    } else if (lt == tpRawBinaryValue && rt == tpRawBinaryValue) {
        // At least one side must be a raw-binary field load; the comparison takes its comparator
        // from that field and keeps the field's byte size in offs.
        const dbExprNode* fieldSide =
            isSelfRawLoad(left.get()) ? left.get() : (isSelfRawLoad(right.get()) ? right.get() : nullptr);
        if (!fieldSide)
            error(msg::rawField, leftPos);
        dbUDTComparator cmp = fieldSide->field->comparator;
        std::uint16_t size = std::uint16_t(fieldSide->field->dbsSize);
        result = make(dbvmEqBinary + op, std::move(left), std::move(right));
        result->comparator = cmp;
        result->offs = size;
    } else {
        error(msg::relInteger, rightPos);
    }
    // A parameter on the left is moved right and the opcode mirrored, so parameter < field becomes
    // field > parameter with the same result.
    if (isParameter(result->operand[0])) {
        std::swap(result->operand[0], result->operand[1]);
        result->cop = std::uint8_t(dbMirroredOpcode(result->cop));
    }
    return result;
}

// Parses one relational comparison, a [NOT] LIKE, BETWEEN or IN predicate, or IS [NOT] NULL after
// an additive operand. With none of these following, the operand is returned as it is and may have
// any type.
dbCompiler::Node dbCompiler::comparison()
{
    int leftPos = pos();
    Node left = addition();
    int tkn = get();
    int op = -1;
    switch (tkn) {
    case tkn_eq:
        op = cmpEq;
        break;
    case tkn_ne:
        op = cmpNe;
        break;
    case tkn_gt:
        op = cmpGt;
        break;
    case tkn_ge:
        op = cmpGe;
        break;
    case tkn_lt:
        op = cmpLt;
        break;
    case tkn_le:
        op = cmpLe;
        break;
    default:
        break;
    }
    if (op >= 0) {
        int rightPos = pos();
        Node right = addition();
        return compare(std::move(left), std::move(right), op, leftPos, rightPos);
    }
    // NOT here may only prefix LIKE, BETWEEN or IN; IS NOT NULL is handled in the IS branch.
    bool negate = false;
    if (tkn == tkn_not) {
        negate = true;
        tkn = get();
        if (tkn != tkn_like && tkn != tkn_between && tkn != tkn_in)
            error(msg::predicateExpected);
    }
    Node result;
    if (tkn == tkn_like) {
        int rightPos = pos();
        Node right = addition();
        if (left->type != tpStringValue || right->type != tpStringValue)
            error(msg::likeTypes, left->type != tpStringValue ? leftPos : rightPos);
        // ESCAPE must be followed by a string constant, which becomes the third operand of
        // dbvmLikeEsc.
        if (get() == tkn_escape) {
            if (get() != tkn_sconst)
                error(msg::escapeExpected);
            Node esc = make(dbvmStringConst);
            esc->svalue = lex.svalue;
            result = make(dbvmLikeEsc, std::move(left), std::move(right), std::move(esc));
        } else {
            unget(lastToken);
            result = make(dbvmLike, std::move(left), std::move(right));
        }
    } else if (tkn == tkn_between) {
        int lowPos = pos();
        Node low = addition();
        if (get() != tkn_and)
            error(msg::andExpected);
        int highPos = pos();
        Node high = addition();
        // Pointers to the three nodes let the loop replace promoted operands in place.
        Node* ops[3] = {&left, &low, &high};
        int positions[3] = {leftPos, lowPos, highPos};
        // If any of the three is real, each of the others must be integer (and is promoted) or
        // real.
        if (left->type == tpReal || low->type == tpReal || high->type == tpReal) {
            for (int i = 0; i < 3; i++) {
                if ((*ops[i])->type == tpInteger)
                    *ops[i] = toReal(std::move(*ops[i]));
                else if ((*ops[i])->type != tpReal)
                    error(msg::betweenOperand, positions[i]);
            }
            result = make(dbvmBetweenReal, std::move(left), std::move(low), std::move(high));
        } else if (left->type == tpInteger && low->type == tpInteger && high->type == tpInteger) {
            result = make(dbvmBetweenInt, std::move(left), std::move(low), std::move(high));
        } else if (left->type == tpStringValue && low->type == tpStringValue && high->type == tpStringValue) {
            result = make(dbvmBetweenString, std::move(left), std::move(low), std::move(high));
        } else if (left->type == tpRawBinaryValue && low->type == tpRawBinaryValue &&
                   high->type == tpRawBinaryValue) {
            // A binary BETWEEN needs the tested operand itself to be a raw-binary field load,
            // which supplies the comparator and byte size.
            if (!isSelfRawLoad(left.get()))
                error(msg::rawField, leftPos);
            dbUDTComparator cmp = left->field->comparator;
            std::uint16_t size = std::uint16_t(left->field->dbsSize);
            result = make(dbvmBetweenBinary, std::move(left), std::move(low), std::move(high));
            result->comparator = cmp;
            result->offs = size;
        } else {
            error(msg::betweenOperands, leftPos);
        }
    } else if (tkn == tkn_in) {
        int rightPos = pos();
        Node right = addition();
        // A string on the right makes IN a test on that string, and the left operand must be a
        // string too.
        if (right->type == tpStringValue) {
            if (left->type != tpStringValue)
                error(msg::inLeftString, leftPos);
            result = make(dbvmInString, std::move(left), std::move(right));
        } else if (right->type == tpArrayValue) {
            int elemType;
            // The element type comes from the array field's component descriptor; an array with no
            // field is taken as an array of references.
            if (right->field && right->field->components)
                elemType = right->field->components->type;
            else
                elemType = tpReference; // an array-of-references parameter
            bool ok = false;
            switch (elemType) {
            case tpBool:
                ok = left->type == tpBoolean;
                break;
            case tpInt1:
            case tpInt2:
            case tpInt4:
            case tpInt8:
                ok = left->type == tpInteger;
                break;
            case tpReal4:
            case tpReal8:
                ok = left->type == tpReal;
                break;
            case tpString:
                ok = left->type == tpStringValue;
                break;
            case tpReference:
                ok = left->type == tpReferenceValue || left->type == tpInteger;
                if (ok && left->type == tpInteger)
                    left = make(dbvmIntToReference, std::move(left));
                break;
            default:
                break;
            }
            if (!ok)
                error(msg::inArrayType, leftPos);
            // The opcode is chosen by element type from dbvmInArrayBool; an integer left operand
            // against references has already been converted above.
            result = make(dbvmInArrayBool + elemType, std::move(left), std::move(right));
        } else if (right->type == tpList) {
            // Each element compared with its own copy of the left operand, joined by or in list
            // order; long lists become a balanced tree so that evaluation stays shallow.
            std::vector<Node> items;
            // The list's cells are flattened so that items holds the list elements in text order.
            takeItems(std::move(right), items);
            std::vector<Node> cmps;
            // Each item compares a fresh copy of the left operand, so each copy's operations are
            // added to the count. For example, left a + b (one operation) with three items adds 3,
            // besides the three counted comparisons.
            const int leftOperations = operationsIn(left.get());
            for (std::size_t i = 0; i < items.size(); i++) {
                nodes += leftOperations; // each copy is evaluated on its own
                if (nodes > maxNodes)
                    error(msg::tooLarge.c_str());
                Node l = left->clone();
                int et = items[i]->type, lt = l->type;
                // Accepts the same pairs compare accepts, so a mismatch is reported with the
                // item's 1-based number instead of compare's message.
                bool fits = (isIntOrReal(lt) && isIntOrReal(et)) ||
                            (lt == tpStringValue && et == tpStringValue) ||
                            ((lt == tpReferenceValue || lt == tpInteger) &&
                             (et == tpReferenceValue || et == tpInteger)) ||
                            (lt == tpBoolean && et == tpBoolean) ||
                            (lt == tpRawBinaryValue && et == tpRawBinaryValue &&
                             (isSelfRawLoad(l.get()) || isSelfRawLoad(items[i].get())));
                if (!fits) {
                    char text[120];
                    std::snprintf(text, sizeof text, msg::inListItem, int(i + 1));
                    // The message must outlive this frame: keep it with the lexer's names.
                    static thread_local std::string kept;
                    kept = text;
                    error(kept.c_str(), rightPos);
                }
                cmps.push_back(compare(std::move(l), std::move(items[i]), cmpEq, leftPos, rightPos));
            }
            // The ors are built with counted false, so they add nothing to the operation count.
            result = buildList(cmps, 0, cmps.size());
        } else {
            error(msg::listExpected, rightPos);
        }
    } else if (tkn == tkn_is) {
        tkn = get();
        bool isNot = false;
        if (tkn == tkn_not) {
            isNot = true;
            if (get() != tkn_null)
                error(msg::notNullExpected);
        } else if (tkn != tkn_null) {
            error(msg::nullExpected);
        }
        // Only references may be tested for null; IS NOT NULL becomes not(isnull). This branch
        // returns at once, since the NOT prefix never leads here.
        if (left->type != tpReferenceValue)
            error(msg::isNullRefs, leftPos);
        result = make(dbvmIsNull, std::move(left));
        if (isNot)
            result = make(dbvmNot, std::move(result));
        return result;
    } else {
        // No predicate followed: the token is given back for the caller.
        unget(tkn);
        return left;
    }
    if (negate)
        result = make(dbvmNot, std::move(result));
    return result;
}

// Needs at least one item. The split rounds up: five items give [0, 3) and [3, 5). Cells are not
// counted as operations, and offs 1 marks each one so takeItems and callFunction can tell a list
// from a single operand.
dbCompiler::Node dbCompiler::buildCells(std::vector<Node>& items, std::size_t from, std::size_t to)
{
    if (to - from == 1)
        return std::move(items[from]);
    std::size_t mid = from + (to - from + 1) / 2;
    Node left = buildCells(items, from, mid);
    Node right = buildCells(items, mid, to);
    Node cell = build(dbvmList, std::move(left), std::move(right), nullptr, false);
    cell->offs = 1;
    return cell;
}

// Any node that is not a marked cell is one item; a parenthesised list given as an item of another
// list is flattened along with it.
void dbCompiler::takeItems(Node list, std::vector<Node>& items)
{
    if (list->cop != dbvmList || list->offs != 1) {
        items.push_back(std::move(list));
        return;
    }
    // The operands are adopted by owning nodes and the cell's pointers cleared, so destroying the
    // cell does not delete them.
    Node left(list->operand[0]), right(list->operand[1]);
    list->operand[0] = list->operand[1] = nullptr;
    takeItems(std::move(left), items);
    takeItems(std::move(right), items);
}

// or over items[from, to): the first half on the left, so that three items give
// or(or(a, b), c) as a left-to-right chain would.
dbCompiler::Node dbCompiler::buildList(std::vector<Node>& items, std::size_t from, std::size_t to)
{
    if (to - from == 1)
        return std::move(items[from]);
    std::size_t mid = from + (to - from + 1) / 2;
    Node left = buildList(items, from, mid);
    Node right = buildList(items, mid, to);
    return build(dbvmOr, std::move(left), std::move(right), nullptr, false);
}

// Each side is either converted from integer or rejected with its own message and position.
void dbCompiler::promoteToReal(Node& left, Node& right, int leftPos, int rightPos)
{
    if (left->type == tpInteger)
        left = toReal(std::move(left));
    else if (left->type != tpReal)
        error(msg::arithLeft, leftPos);
    if (right->type == tpInteger)
        right = toReal(std::move(right));
    else if (right->type != tpReal)
        error(msg::arithRight, rightPos);
}

// A real on either side makes the real opcode; two integers make the integer opcode. Otherwise the
// error points at the left side if it is not an integer, else at the right: in 2 * s, with s a
// string, the position of s.
dbCompiler::Node dbCompiler::arithmetic(int intCop, int realCop, Node left, Node right, int leftPos,
                                        int rightPos)
{
    if (left->type == tpReal || right->type == tpReal) {
        promoteToReal(left, right, leftPos, rightPos);
        return make(realCop, std::move(left), std::move(right));
    }
    if (left->type == tpInteger && right->type == tpInteger)
        return make(intCop, std::move(left), std::move(right));
    error(msg::arith, left->type != tpInteger ? leftPos : rightPos);
}

// Left-associative: a - b - c builds sub(sub(a, b), c). leftPos stays at the start of the whole
// chain. Two strings joined by + concatenate; a string with a number falls through to arithmetic
// and is rejected there.
dbCompiler::Node dbCompiler::addition()
{
    int leftPos = pos();
    Node left = multiplication();
    for (;;) {
        int tkn = get();
        if (tkn != tkn_add && tkn != tkn_sub) {
            unget(tkn);
            return left;
        }
        int rightPos = pos();
        Node right = multiplication();
        if (left->type == tpStringValue && right->type == tpStringValue) {
            if (tkn == tkn_sub)
                error(msg::minusStrings, rightPos);
            left = make(dbvmStringConcat, std::move(left), std::move(right));
        } else if (tkn == tkn_add) {
            left = arithmetic(dbvmAddInt, dbvmAddReal, std::move(left), std::move(right), leftPos, rightPos);
        } else {
            left = arithmetic(dbvmSubInt, dbvmSubReal, std::move(left), std::move(right), leftPos, rightPos);
        }
    }
}

// The same left-associative loop as addition, one level tighter, over multiplication and division
// only.
dbCompiler::Node dbCompiler::multiplication()
{
    int leftPos = pos();
    Node left = power();
    for (;;) {
        int tkn = get();
        if (tkn != tkn_mul && tkn != tkn_div) {
            unget(tkn);
            return left;
        }
        int rightPos = pos();
        Node right = power();
        if (tkn == tkn_mul)
            left = arithmetic(dbvmMulInt, dbvmMulReal, std::move(left), std::move(right), leftPos, rightPos);
        else
            left = arithmetic(dbvmDivInt, dbvmDivReal, std::move(left), std::move(right), leftPos, rightPos);
    }
}

// Right-associative: 2 ^ 3 ^ 2 is 2 ^ (3 ^ 2). A real base with an integer exponent keeps the
// exponent integral through dbvmPowerRealInt; every other mix is promoted to real, and non-numbers
// are rejected by promoteToReal.
dbCompiler::Node dbCompiler::power()
{
    // Right-nested: collected in a loop, folded from the right.
    std::vector<Node> items;
    std::vector<int> positions;
    for (;;) {
        positions.push_back(pos());
        items.push_back(userOperator());
        if (get() != tkn_power) {
            unget(lastToken);
            break;
        }
    }
    Node right = std::move(items.back());
    for (std::size_t i = items.size() - 1; i-- > 0;) {
        Node left = std::move(items[i]);
        if (left->type == tpInteger && right->type == tpInteger) {
            right = make(dbvmPowerInt, std::move(left), std::move(right));
        } else if (left->type == tpReal && right->type == tpInteger) {
            right = make(dbvmPowerRealInt, std::move(left), std::move(right));
        } else {
            promoteToReal(left, right, positions[i], positions[i + 1]);
            right = make(dbvmPowerReal, std::move(left), std::move(right));
        }
    }
    return right;
}

namespace {
// The value types a user function of the any-type kinds accepts.
bool anyTypeArgument(int type)
{
    return type == tpBoolean || type == tpInteger || type == tpReal || type == tpStringValue ||
           type == tpReferenceValue || type == tpRawBinaryValue;
}
} // namespace

// Terms joined by the name of a registered two-argument function: "a f b" calls f(a, b), left to
// right. An identifier that names no function ends the expression.
dbCompiler::Node dbCompiler::userOperator()
{
    // These operators bind tighter than ^ and looser than a term, and run left to right: a f b g c
    // calls g(f(a, b), c).
    int leftPos = pos();
    Node left = term();
    for (;;) {
        int tkn = get();
        dbUserFunction* f = tkn == tkn_ident ? dbUserFunction::find(lex.name) : nullptr;
        if (!f) {
            unget(tkn);
            return left;
        }
        // A registered name of any other arity is an error here rather than the end of the
        // expression.
        if (f->getArity() != 2)
            error(msg::operatorArity);
        int rightPos = pos();
        Node right = term();
        if (!anyTypeArgument(left->type))
            error(msg::operatorParam, leftPos);
        if (!anyTypeArgument(right->type))
            error(msg::operatorParam, rightPos);
        // The node's opcode is dbvmFuncBase plus the function's kind, and it keeps the function
        // pointer for evaluation.
        left = make(dbvmFuncBase + f->getKind(), std::move(left), std::move(right));
        left->function = f->getFunction();
    }
}

// A call of a registered function with the term that follows its name as its argument, or with
// the items of a parenthesised list as its arguments.
dbCompiler::Node dbCompiler::callFunction(dbUserFunction* f)
{
    // callArgument tells term that a parenthesis opening the argument is the call's own, adding no
    // nesting level.
    const int argPos = pos();
    callArgument = true;
    Node arg = term();
    std::vector<Node> args;
    const std::size_t arity = std::size_t(f->getArity());
    const bool list = arg->cop == dbvmList && arg->offs == 1;
    // A one-argument function rejects a list. Otherwise the argument must be a list of exactly
    // arity items: f(a, b) for a three-argument f is reported as too few.
    if (arity == 1) {
        if (list)
            error(msg::tooManyParams, argPos);
        args.push_back(std::move(arg));
    } else {
        if (!list)
            error(msg::tooFewParamsNoList, argPos);
        takeItems(std::move(arg), args);
        if (args.size() > arity)
            error(msg::tooManyParams, argPos);
        if (args.size() < arity)
            error(msg::tooFewParams, argPos);
    }
    const int kind = f->getKind();
    // Kinds below 12 take one argument of type expected[kind % 3]: kind 4 wants a real, and an
    // integer given for it is converted.
    if (kind < 12) {
        // One argument of a given type: integer, real or string; an integer passes for a real.
        static const int expected[3] = {tpInteger, tpReal, tpStringValue};
        const int want = expected[kind % 3];
        if (want == tpReal && args[0]->type == tpInteger)
            args[0] = toReal(std::move(args[0]));
        else if (args[0]->type != want)
            error(msg::incompatibleArg, argPos);
    } else {
        for (const Node& a : args) {
            if (!anyTypeArgument(a->type))
                error(msg::functionParams, argPos);
        }
    }
    // Missing arguments become null operands, which make treats as empty slots.
    args.resize(3);
    Node call = make(dbvmFuncBase + kind, std::move(args[0]), std::move(args[1]), std::move(args[2]));
    call->function = f->getFunction();
    // A call result may be followed by '.' or '['.
    return fieldPath(std::move(call), nullptr);
}

// Without a base the self opcodes read the current record; with a base they read relative to the
// base node. Types up to tpArray map onto the load family by type code, types 10 to 18 onto the
// invoke family, raw binary onto its own load, and anything else is reported as not found.
dbCompiler::Node dbCompiler::loadField(dbFieldDescriptor* fd, Node base)
{
    const bool self = base == nullptr;
    int cop;
    if (fd->type <= tpArray)
        cop = (self ? dbvmLoadSelfBool : dbvmLoadBool) + fd->type;
    else if (fd->type >= 10 && fd->type <= 18)
        cop = (self ? dbvmInvokeSelfBool : dbvmInvokeBool) + (fd->type - 10);
    else if (fd->type == tpRawBinary)
        cop = self ? dbvmLoadSelfRawBinary : dbvmLoadRawBinary;
    else
        error(msg::fieldNotFound);
    Node n = make(cop, std::move(base));
    n->field = fd;
    n->offs = std::uint16_t(fd->dbsOffs);
    // A reference load keeps its target table so a following '.' can dereference it.
    if (fd->type == tpReference)
        n->refTable = fd->refTable;
    return n;
}

dbCompiler::Node dbCompiler::term()
{
    // Every recursion of the parser passes through here once per level; the outermost term is
    // level 1, so the levels around it are one fewer. The parentheses of a call are the call's
    // own level: the argument term that opens with them adds none (its contents add one, so every
    // recursion still counts).
    const bool argument = std::exchange(callArgument, false);
    // A tkn_lpar token read straight after callArgument was set is the opening parenthesis of a
    // call and adds no nesting level.
    int tkn = get();
    NestingGuard guard(nesting, argument && tkn == tkn_lpar ? 0 : 1);
    // The outermost term sits at level 1, so the text is refused once more than maxNesting levels
    // surround it.
    if (nesting - 1 > maxNesting)
        error(msg::tooDeep.c_str());
    // After WHERE, firstPos moves past the keyword so error positions never point before it.
    if (tkn == tkn_where) {
        lex.firstPos = lex.currPos;
        tkn = get();
    }
    Node expr;
    switch (tkn) {
    case tkn_ident: {
        // Bindings are searched innermost first, so an inner EXISTS variable hides an outer one of
        // the same name; the variable node's offs is the binding index.
        for (std::size_t i = bindings.size(); i-- > 0;) {
            if (std::strcmp(bindings[i].name, lex.name) == 0) {
                bindings[i].used = true;
                expr = make(dbvmVariable);
                expr->offs = std::uint16_t(i);
                return expr;
            }
        }
        // A name is first a table field, then a registered function, and otherwise an error.
        dbFieldDescriptor* fd = table->findSymbol(lex.name);
        if (!fd) {
            if (dbUserFunction* f = dbUserFunction::find(lex.name))
                return callFunction(f);
            error(msg::fieldNotFound);
        }
        // A structure field yields no node yet: fieldPath waits for the '.' that names its
        // component.
        if (fd->type == tpStructure)
            return fieldPath(nullptr, fd);
        return fieldPath(loadField(fd, nullptr), nullptr);
    }
    case tkn_lpar: {
        std::vector<Node> items;
        items.push_back(disjunction());
        int t;
        while ((t = get()) == tkn_comma)
            items.push_back(disjunction());
        if (t != tkn_rpar)
            error(msg::rparExpected);
        // A single parenthesised expression is returned as it is, so the parentheses leave no node
        // behind.
        if (items.size() == 1)
            return std::move(items[0]);
        // A list: a balanced tree of cells (marked by offs 1) whose leaves are the items in
        // text order, so that long lists stay shallow.
        return buildCells(items, 0, items.size());
    }
    // Numeric constants return directly, without fieldPath, so no '.' or '[' is taken after them.
    case tkn_iconst:
        return makeInt(lex.ivalue);
    case tkn_fconst:
        return makeReal(lex.fvalue);
    case tkn_sconst:
        expr = make(dbvmStringConst);
        expr->svalue = lex.svalue;
        return fieldPath(std::move(expr), nullptr);
    case tkn_true:
        return make(dbvmTrue);
    case tkn_false:
        return make(dbvmFalse);
    case tkn_null:
        return make(dbvmNull);
    case tkn_current:
    case tkn_first:
    case tkn_last:
        // The node's table is the queried table, so CURRENT.field resolves against it.
        expr = make(tkn == tkn_current ? dbvmCurrent : (tkn == tkn_first ? dbvmFirst : dbvmLast));
        expr->refTable = table;
        return fieldPath(std::move(expr), nullptr);
    case tkn_var: {
        // Only parameter types from qVarBool up to, but not including, qVarUnknown are compiled.
        // The opcode's offset from dbvmVarBool is paramType - 1.
        if (lex.paramType < dbQueryElement::qVarBool || lex.paramType >= dbQueryElement::qVarUnknown)
            error(msg::unsupportedParam);
        expr = make(dbvmVarBool - 1 + lex.paramType);
        expr->paramAddress = lex.paramAddress;
        expr->refTable = lex.paramTable;
        return fieldPath(std::move(expr), nullptr);
    }
    case tkn_sub: {
        int operandPos = pos();
        expr = term();
        // Constants are negated in place. The integer case subtracts in unsigned arithmetic, where
        // wrap-around is defined: -(5) becomes the constant -5, and the smallest value negates to
        // itself.
        if (expr->cop == dbvmIntConst) {
            expr->ivalue = std::int64_t(0 - std::uint64_t(expr->ivalue));
        } else if (expr->cop == dbvmRealConst) {
            expr->fvalue = -expr->fvalue;
        } else if (expr->type == tpInteger) {
            expr = make(dbvmNegInt, std::move(expr));
        } else if (expr->type == tpReal) {
            expr = make(dbvmNegReal, std::move(expr));
        } else {
            error(msg::unaryMinus, operandPos);
        }
        return expr;
    }
    case tkn_add:
        // error throws, so this case never falls through into NOT.
        error(msg::unaryPlus);
    case tkn_not: {
        int operandPos = pos();
        // NOT takes a whole comparison, so not a = b negates a = b. An integer constant is
        // complemented bitwise in place, and other integers get dbvmNotInt.
        expr = comparison();
        if (expr->type == tpBoolean)
            return make(dbvmNot, std::move(expr));
        if (expr->cop == dbvmIntConst) {
            expr->ivalue = ~expr->ivalue;
            return expr;
        }
        if (expr->type == tpInteger)
            return make(dbvmNotInt, std::move(expr));
        error(msg::notOperand, operandPos);
    }
    case tkn_exists: {
        if (get() != tkn_ident)
            error(msg::freeVarExpected);
        // The depth of EXISTS nesting is capped at maxExistsDepth bindings.
        if (bindings.size() >= std::size_t(maxExistsDepth))
            error(msg::tooManyExists);
        // The binding is pushed before the body is parsed so the body can refer to the variable; a
        // binding never used means the EXISTS adds no node.
        bindings.push_back({lex.name, false});
        // The name may live in the lexer's buffers; they stay valid until the next reset.
        if (get() != tkn_col)
            error(msg::colExpected);
        int bodyPos = pos();
        Node body = term();
        if (body->type != tpBoolean)
            error(msg::existsBoolean, bodyPos);
        const bool used = bindings.back().used;
        const std::size_t number = bindings.size() - 1;
        bindings.pop_back();
        if (!used)
            return body;
        expr = make(dbvmExists, std::move(body));
        // The EXISTS node stores the variable's binding index, matching the offs of the
        // dbvmVariable nodes in its body.
        expr->offs = std::uint16_t(number);
        return expr;
    }
    case tkn_length:
    case tkn_lower:
    case tkn_upper:
    case tkn_abs:
    case tkn_integer:
    case tkn_real:
    case tkn_string: {
        int operandPos = pos();
        // The argument is a term, so LENGTH a + b applies LENGTH to a alone; its parentheses, like
        // a call's, add no nesting level.
        callArgument = true;
        Node arg = term();
        int t = arg->type;
        int cop = -1;
        const char* message = nullptr;
        switch (tkn) {
        case tkn_length:
            cop = t == tpArrayValue ? dbvmLengthArray : (t == tpStringValue ? dbvmLengthString : -1);
            message = msg::lengthArg;
            break;
        case tkn_lower:
            cop = t == tpStringValue ? dbvmLower : -1;
            message = msg::lowerArg;
            break;
        case tkn_upper:
            cop = t == tpStringValue ? dbvmUpper : -1;
            message = msg::upperArg;
            break;
        case tkn_abs:
            cop = t == tpInteger ? dbvmAbsInt : (t == tpReal ? dbvmAbsReal : -1);
            message = msg::absArg;
            break;
        case tkn_integer:
            cop = t == tpReal ? dbvmRealToInt : -1;
            message = msg::integerArg;
            break;
        case tkn_real:
            cop = t == tpInteger ? dbvmIntToReal : -1;
            message = msg::realArg;
            break;
        default:
            // The remaining case is STRING, which converts an integer or a real.
            cop = t == tpInteger ? dbvmIntToString : (t == tpReal ? dbvmRealToString : -1);
            message = msg::stringArg;
            break;
        }
        if (cop < 0)
            error(message, operandPos);
        // The result may be followed by '.' or '['.
        return fieldPath(make(cop, std::move(arg)), nullptr);
    }
    case tkn_start:
    case tkn_order:
    case tkn_eof:
        // START, ORDER or the end of text in place of an operand yields an empty void node; the
        // token is given back so compile can read the clause.
        unget(tkn);
        return make(dbvmVoid);
    default:
        error(msg::operandExpected);
    }
}

// Follows "." and "[" after expr; structure (with the base it lies in, or none) is a structure
// field waiting for its component.
dbCompiler::Node dbCompiler::fieldPath(Node expr, dbFieldDescriptor* structure)
{
    // While a structure is pending, structBase holds the node its component will be read from, and
    // expr is not used.
    Node structBase; // the base of a pending structure (null: the current record)
    if (structure)
        structBase = std::move(expr);
    for (;;) {
        int tkn = get();
        if (tkn == tkn_dot) {
            if (get() != tkn_ident)
                error(msg::identExpected);
            // Inside a structure, a nested structure stays pending and a scalar component is
            // loaded relative to the pending base.
            if (structure) {
                dbFieldDescriptor* fd = structure->findSymbol(lex.name);
                if (!fd)
                    error(msg::fieldNotFound);
                if (fd->type == tpStructure) {
                    structure = fd;
                    continue;
                }
                expr = loadField(fd, std::move(structBase));
                structure = nullptr;
                continue;
            }
            // A '.' after a reference dereferences it: for owner.name, with owner a reference to
            // table T, name is loaded with deref(owner) as its base, and the deref node keeps T.
            if (expr->type != tpReferenceValue)
                error(msg::dotLeft);
            dbTableDescriptor* target = expr->refTable;
            if (!target)
                error(msg::fieldNotFound);
            dbFieldDescriptor* fd = target->findSymbol(lex.name);
            if (!fd)
                error(msg::fieldNotFound);
            Node base = make(dbvmDeref, std::move(expr));
            base->refTable = target;
            if (fd->type == tpStructure) {
                structure = fd;
                structBase = std::move(base);
                continue;
            }
            expr = loadField(fd, std::move(base));
        } else if (tkn == tkn_lbr) {
            // A structure cannot be indexed before one of its components is named.
            if (structure)
                error(msg::dotExpected);
            if (expr->type != tpArrayValue && expr->type != tpStringValue)
                error(msg::indexArrays);
            int indexPos = pos();
            Node index = disjunction();
            // An EXISTS variable may serve as an index as well as an integer.
            if (index->type != tpInteger && index->type != tpFreeVar)
                error(msg::indexInteger, indexPos);
            if (get() != tkn_rbr)
                error(msg::rbrExpected);
            // Indexing a string returns at once, so no '.' or '[' is taken after s[i].
            if (expr->type == tpStringValue)
                return make(dbvmCharAt, std::move(expr), std::move(index));
            // For array fields, GetAt carries the element's size in offs and its descriptor in
            // field. A structure element becomes the pending structure; any other element is
            // loaded with GetAt as its base.
            dbFieldDescriptor* arrayField = expr->field;
            dbFieldDescriptor* elem = arrayField ? arrayField->components : nullptr;
            Node at = make(dbvmGetAt, std::move(expr), std::move(index));
            if (elem) {
                at->offs = std::uint16_t(elem->dbsSize);
                at->field = elem;
                if (elem->type == tpStructure) {
                    structure = elem;
                    structBase = std::move(at);
                    continue;
                }
                expr = loadField(elem, std::move(at));
                if (elem->type == tpReference)
                    expr->refTable = elem->refTable;
            } else {
                // An array that is no field (an array-of-references parameter): its elements are
                // references of 4 bytes.
                at->offs = 4;
                // The elements take their table from the array expression itself.
                dbTableDescriptor* target = at->operand[0]->refTable;
                expr = make(dbvmLoadReference, std::move(at));
                expr->refTable = target;
            }
        } else {
            // Any other token ends the path and is given back; a structure still waiting for its
            // component is an error.
            unget(tkn);
            if (structure)
                error(msg::dotExpected);
            return expr;
        }
    }
}

// START FROM accepts FIRST, LAST, or a reference or array-of-references parameter whose table must
// be the queried table; the parameter's address becomes root.
void dbCompiler::startFrom(dbCompiledQuery& q)
{
    if (get() != tkn_from)
        error(msg::fromExpected);
    int tkn = get();
    if (tkn == tkn_first) {
        q.startFrom = dbCompiledQuery::StartFromFirst;
    } else if (tkn == tkn_last) {
        q.startFrom = dbCompiledQuery::StartFromLast;
    } else if (tkn == tkn_var) {
        if (lex.paramType == dbQueryElement::qVarReference) {
            if (lex.paramTable != table)
                error(msg::refVarType);
            q.startFrom = dbCompiledQuery::StartFromRef;
        } else if (lex.paramType == dbQueryElement::qVarArrayOfRef ||
                   lex.paramType == dbQueryElement::qVarArrayOfRefPtr) {
            if (lex.paramTable != table)
                error(msg::arrayVarType);
            q.startFrom = lex.paramType == dbQueryElement::qVarArrayOfRef
                              ? dbCompiledQuery::StartFromArray
                              : dbCompiledQuery::StartFromArrayPtr;
        } else {
            error(msg::refVarExpected);
        }
        q.root = lex.paramAddress;
    } else {
        error(msg::startExpected);
    }
    // FOLLOW BY is optional; without it the token is given back for ORDER.
    tkn = get();
    if (tkn != tkn_follow) {
        unget(tkn);
        return;
    }
    if (get() != tkn_by)
        error(msg::followBy);
    do {
        if (get() != tkn_ident)
            error(msg::fieldNameExpected);
        dbFieldDescriptor* fd = table->findSymbol(lex.name);
        if (!fd)
            error(msg::fieldNotFound);
        // A structure field must be followed by '.' and a component until a non-structure field is
        // reached.
        while (fd->type == tpStructure) {
            if (get() != tkn_dot)
                error(msg::dotExpected);
            if (get() != tkn_ident)
                error(msg::fieldNameExpected);
            fd = fd->findSymbol(lex.name);
            if (!fd)
                error(msg::fieldNotFound);
        }
        // Each followed field must be a reference to the queried table or an array of such
        // references.
        bool ok = (fd->type == tpReference && fd->refTable == table) ||
                  (fd->type == tpArray && fd->components && fd->components->type == tpReference &&
                   fd->components->refTable == table);
        if (!ok)
            error(msg::followType);
        // Items are inserted at the front, so follow ends in reverse text order: FOLLOW BY a, b
        // stores b, then a.
        q.follow.insert(q.follow.begin(), dbFollowByItem{fd});
    } while (get() == tkn_comma);
    // The token after the last item is given back so compile can see ORDER.
    unget(lastToken);
}

// Parses ORDER BY items, each an expression optionally followed by ASC or DESC, separated by
// commas.
void dbCompiler::orderBy(dbCompiledQuery& q)
{
    if (get() != tkn_by)
        error(msg::orderBy);
    // Parentheses around an item belong to its expression: "(a + b) desc" is the expression
    // a + b, descending.
    do {
        int itemPos = pos();
        Node expr = disjunction();
        dbOrderByItem item;
        item.table = table;
        int tkn = get();
        if (tkn == tkn_desc)
            item.ascent = false;
        else if (tkn != tkn_asc)
            unget(tkn);
        // An item that is just a field of the current record, or the LENGTH of such an array
        // field, is stored as that field; other scalar expressions are kept as expressions.
        if ((expr->cop >= dbvmLoadSelfBool && expr->cop <= dbvmLoadSelfArray) ||
            expr->cop == dbvmLoadSelfRawBinary) {
            item.field = expr->field;
        } else if (expr->cop == dbvmLengthArray && expr->operand[0]->cop == dbvmLoadSelfArray) {
            item.field = expr->operand[0]->field;
        } else if (expr->type == tpBoolean || expr->type == tpInteger || expr->type == tpReal ||
                   expr->type == tpStringValue || expr->type == tpReferenceValue) {
            item.expr = std::move(expr);
        } else {
            error(msg::orderScalar, itemPos);
        }
        q.order.push_back(std::move(item));
        // A ')' after an item is reported as unbalanced; any token other than a comma ends the
        // list and is given back, and compile ignores what follows.
        int t = get();
        if (t == tkn_rpar)
            error(msg::unbalanced);
        if (t != tkn_comma) {
            unget(t);
            break;
        }
    } while (true);
}
