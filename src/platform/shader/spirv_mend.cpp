// The mends work on the module's words: an index of where each id is
// defined, edits gathered by instruction, and the module written again.
#include "shader/spirv_mend.h"

// Makes spirv.h define SpvHasResultAndType, which the index and typeOf use to find where an
// instruction's result id sits.
#define SPV_ENABLE_UTILITY_CODE 1
#include <spirv_cross/spirv.h>

#include <algorithm>
#include <cstddef>
#include <map>
#include <unordered_map>
#include <utility>

namespace platform {
namespace shader {

namespace {

// Words of the module header before the first instruction; word 3 of it is the id bound, one past
// the largest id in use.
constexpr size_t kHeader = 5;
// Ids past this are not indexed: no module the front end makes comes near.
constexpr uint32_t kMaxBound = 1u << 22;

// An instruction's first word packs its word count in the high 16 bits and its opcode in the low
// 16; head builds that word, so head(SpvOpBitcast, 4) starts a four-word instruction.
uint32_t opOf(uint32_t word) { return word & 0xFFFFu; }
uint32_t countOf(uint32_t word) { return word >> 16; }
uint32_t head(SpvOp op, size_t words) { return static_cast<uint32_t>(words) << 16 | static_cast<uint32_t>(op); }

enum class Kind { None, Float, Int, Uint, Bool };

// Indexes a module once, gathers edits keyed by instruction offset and lays them out in `write`;
// new ids are taken from the bound, which `write` stores back into the header. All offsets are
// into the words as they were read, so every lookup and edit is made before `write`, and one
// Editor serves one pass.
class Editor {
public:
    // On a header too short, a bound past kMaxBound, a zero word count or an instruction running
    // past the end, construction stops with usable() false, and each caller then returns leaving
    // the module as it is.
    explicit Editor(std::vector<uint32_t> & words) : words_(words) {
        if (words.size() < kHeader || words[3] > kMaxBound) return;
        bound_ = words[3];
        definition_.assign(bound_, 0);
        for (size_t at = kHeader; at < words.size();) {
            uint32_t n = countOf(words[at]);
            if (n == 0 || at + n > words.size()) return;
            bool hasResult = false, hasType = false;
            SpvHasResultAndType(static_cast<SpvOp>(opOf(words[at])), &hasResult, &hasType);
            size_t idAt = at + (hasType ? 2 : 1);
            // A typed instruction has its type at word 1 and its id at word 2, an untyped one its
            // id at word 1; offset 0 stands for 'not defined', which works since no instruction
            // starts before kHeader.
            if (hasResult && idAt < at + n && words[idAt] < bound_) definition_[words[idAt]] = at;
            if (opOf(words[at]) == SpvOpFunction && firstFunction_ == 0) firstFunction_ = at;
            instructions_.push_back(at);
            at += n;
        }
        // A module without a function has nothing to mend and nowhere to put added declarations,
        // so it stays unusable.
        usable_ = firstFunction_ != 0;
    }

    bool usable() const { return usable_; }
    size_t firstFunction() const { return firstFunction_; }
    std::vector<size_t> const & instructions() const { return instructions_; }
    uint32_t op(size_t at) const { return opOf(words_[at]); }
    uint32_t count(size_t at) const { return countOf(words_[at]); }
    uint32_t word(size_t at) const { return at < words_.size() ? words_[at] : 0; }

    // Where `id` is defined; 0 when it is not.
    size_t definition(uint32_t id) const { return id < definition_.size() ? definition_[id] : 0; }
    // The result type word of the defining instruction, or 0 when the id is undefined or its
    // instruction has no type, as a type declaration has none.
    uint32_t typeOf(uint32_t id) const {
        size_t at = definition(id);
        if (!at) return 0;
        bool hasResult = false, hasType = false;
        SpvHasResultAndType(static_cast<SpvOp>(op(at)), &hasResult, &hasType);
        return hasType ? words_[at + 1] : 0;
    }
    // Only these three opcodes count, so an index given by a composite or boolean constant is
    // treated as a run-time one.
    bool isConstant(uint32_t id) const {
        size_t at = definition(id);
        return at && (op(at) == SpvOpConstant || op(at) == SpvOpConstantNull || op(at) == SpvOpSpecConstant);
    }

    // The component kind and count of a scalar or vector type.
    Kind kindOf(uint32_t type, uint32_t & components) const {
        size_t at = definition(type);
        components = 1;
        // A vector's declaration holds its component type at word 2 and its count at word 3, so
        // float4 gives Float with 4 components; 16- and 64-bit types are Kind::None and the mends
        // leave them alone.
        if (at && op(at) == SpvOpTypeVector) {
            components = words_[at + 3];
            at = definition(words_[at + 2]);
        }
        if (!at) return Kind::None;
        if (op(at) == SpvOpTypeBool) return Kind::Bool;
        if (op(at) == SpvOpTypeFloat && words_[at + 2] == 32) return Kind::Float;
        // Word 3 of OpTypeInt is its signedness: 1 signed, 0 unsigned.
        if (op(at) == SpvOpTypeInt && words_[at + 2] == 32) return words_[at + 3] ? Kind::Int : Kind::Uint;
        return Kind::None;
    }

    // A type or constant declared as `op type? operands`, added when the
    // module has none.
    uint32_t declared(SpvOp declaration, std::vector<uint32_t> const & operands, bool typed) {
        // Results are cached by opcode and operands, so each declaration is looked for once per
        // Editor and added at most once.
        auto key = std::make_pair(static_cast<uint32_t>(declaration), operands);
        auto known = declarations_.find(key);
        if (known != declarations_.end()) return known->second;
        for (size_t at : instructions_) {
            if (at >= firstFunction_) break;
            // The word count is the head, the result id and the operands, the type counted among
            // them when `typed`; operands[0] of a typed declaration is compared with word 1 and
            // the others with words from 3 on.
            if (op(at) != declaration || count(at) != operands.size() + 2) continue;
            bool same = true;
            for (size_t k = 0; k < operands.size() && same; ++k)
                same = words_[at + (typed ? (k == 0 ? 1 : k + 2) : k + 2)] == operands[k];
            if (same) return declarations_[key] = words_[at + (typed ? 2 : 1)];
        }
        // A new declaration takes the next id and goes into globals_, ahead of the first function;
        // callers declare a vector's component type before the vector, so no added declaration
        // refers to one after it.
        uint32_t id = bound_++;
        globals_.push_back(head(declaration, operands.size() + 2));
        if (typed) {
            globals_.push_back(operands[0]);
            globals_.push_back(id);
            globals_.insert(globals_.end(), operands.begin() + 1, operands.end());
        } else {
            globals_.push_back(id);
            globals_.insert(globals_.end(), operands.begin(), operands.end());
        }
        declarations_[key] = id;
        return id;
    }
    uint32_t scalarType(Kind kind) {
        switch (kind) {
        case Kind::Float: return declared(SpvOpTypeFloat, {32}, false);
        case Kind::Int: return declared(SpvOpTypeInt, {32, 1}, false);
        case Kind::Uint: return declared(SpvOpTypeInt, {32, 0}, false);
        default: return declared(SpvOpTypeBool, {}, false);
        }
    }
    uint32_t vectorType(Kind kind, uint32_t components) {
        uint32_t scalar = scalarType(kind);
        return components == 1 ? scalar : declared(SpvOpTypeVector, {scalar, components}, false);
    }
    // 1 (or 1.0) in every component of `type`.
    uint32_t one(Kind kind, uint32_t components) {
        // 0x3F800000u is the bit pattern of the 32-bit float 1.0; for three components the
        // composite repeats that scalar, giving (1, 1, 1).
        uint32_t scalar = declared(SpvOpConstant, {scalarType(kind), kind == Kind::Float ? 0x3F800000u : 1u}, true);
        if (components == 1) return scalar;
        std::vector<uint32_t> operands{vectorType(kind, components)};
        operands.insert(operands.end(), components, scalar);
        return declared(SpvOpConstantComposite, operands, true);
    }
    // OpConstantNull is zero in every component of a numeric type and false for a bool.
    uint32_t zero(uint32_t type) { return declared(SpvOpConstantNull, {type}, true); }
    uint32_t newId() { return bound_++; }

    // Edits, applied by `write`.
    void before(size_t at, std::vector<uint32_t> const & instruction) {
        auto & list = before_[at];
        list.insert(list.end(), instruction.begin(), instruction.end());
    }
    // The instruction at `at` is written as `instruction`, which may hold several instructions; a
    // later replace of the same offset wins.
    void replace(size_t at, std::vector<uint32_t> instruction) { replaced_[at] = std::move(instruction); }
    // A variable of the function whose body starts at `at`.
    void local(size_t at, std::vector<uint32_t> const & variable) {
        auto & list = locals_[at];
        list.insert(list.end(), variable.begin(), variable.end());
    }
    // Unlike the other edits, a patch changes the module at once, so a replace built afterwards
    // from the instruction's words picks it up, while a patch of an instruction replaced later is
    // overwritten.
    void patch(size_t at, uint32_t value) { words_[at] = value; }

    void write() {
        // With nothing added and no new id, the module is kept as it is; any patches are already
        // in it.
        if (globals_.empty() && before_.empty() && replaced_.empty() && locals_.empty() && bound_ == words_[3])
            return;
        std::vector<uint32_t> out(words_.begin(), words_.begin() + kHeader);
        out[3] = bound_;
        out.reserve(words_.size() + globals_.size() + 16);
        for (size_t at : instructions_) {
            // Added declarations go just before the first function, after every existing global.
            if (at == firstFunction_) out.insert(out.end(), globals_.begin(), globals_.end());
            auto variables = locals_.find(at);
            if (variables != locals_.end()) out.insert(out.end(), variables->second.begin(), variables->second.end());
            auto inserted = before_.find(at);
            if (inserted != before_.end()) out.insert(out.end(), inserted->second.begin(), inserted->second.end());
            auto replacement = replaced_.find(at);
            if (replacement != replaced_.end())
                out.insert(out.end(), replacement->second.begin(), replacement->second.end());
            else
                out.insert(out.end(), words_.begin() + static_cast<long>(at),
                           words_.begin() + static_cast<long>(at + count(at)));
        }
        words_.swap(out);
    }

private:
    std::vector<uint32_t> & words_;
    uint32_t bound_ = 0;
    // Offset of each id's defining instruction, 0 where there is none.
    std::vector<size_t> definition_;
    // Offset of every instruction, in module order; `write` walks it.
    std::vector<size_t> instructions_;
    size_t firstFunction_ = 0;
    bool usable_ = false;
    std::vector<uint32_t> globals_;
    // Added or found declarations by opcode and operands, mapped to their ids.
    std::map<std::pair<uint32_t, std::vector<uint32_t>>, uint32_t> declarations_;
    // Edits keyed by the offset of the instruction they go before or replace.
    std::map<size_t, std::vector<uint32_t>> locals_;
    std::map<size_t, std::vector<uint32_t>> before_;
    std::map<size_t, std::vector<uint32_t>> replaced_;
};

// The instruction that makes `value` (of `fromKind`, `components`) the
// `result` of `toType` (of `toKind`) as HLSL converts.
std::vector<uint32_t> conversion(Editor & e, uint32_t value, uint32_t fromType, Kind fromKind, uint32_t toType,
                                 Kind toKind, uint32_t components, uint32_t result) {
    switch (toKind) {
    case Kind::Bool:
        // A number becomes true when it is not zero; the unordered compare makes NaN true as well.
        if (fromKind == Kind::Float) return {head(SpvOpFUnordNotEqual, 5), toType, result, value, e.zero(fromType)};
        return {head(SpvOpINotEqual, 5), toType, result, value, e.zero(fromType)};
    case Kind::Float:
        // True becomes 1 or 1.0 and false 0, through a select between constants of the result
        // type.
        if (fromKind == Kind::Bool)
            return {head(SpvOpSelect, 6), toType, result, value, e.one(toKind, components), e.zero(toType)};
        return {head(fromKind == Kind::Int ? SpvOpConvertSToF : SpvOpConvertUToF, 4), toType, result, value};
    default:
        if (fromKind == Kind::Bool)
            return {head(SpvOpSelect, 6), toType, result, value, e.one(toKind, components), e.zero(toType)};
        if (fromKind == Kind::Float)
            return {head(toKind == Kind::Int ? SpvOpConvertFToS : SpvOpConvertFToU, 4), toType, result, value};
        // Between Int and Uint the bits are kept, so -1 becomes 4294967295.
        return {head(SpvOpBitcast, 4), toType, result, value};
    }
}

}  // namespace

void convertStores(std::vector<uint32_t> & module) {
    Editor e(module);
    if (!e.usable()) return;
    for (size_t at : e.instructions()) {
        // An OpSelect holds head, type, result, condition and its two values at words 4 and 5;
        // each value is converted when its kind differs from the result's but its component count
        // matches.
        if (e.op(at) == SpvOpSelect && e.count(at) == 6) {
            // A bool literal made a number: selects between numbers of
            // another type than the result's.
            uint32_t toType = e.word(at + 1), toCount = 0;
            Kind toKind = e.kindOf(toType, toCount);
            for (size_t k = at + 4; k < at + 6 && toKind != Kind::None; ++k) {
                uint32_t value = e.word(k), fromType = e.typeOf(value), fromCount = 0;
                Kind fromKind = e.kindOf(fromType, fromCount);
                if (fromType == toType || fromKind == Kind::None || fromKind == toKind || fromCount != toCount) continue;
                uint32_t id = e.newId();
                e.before(at, conversion(e, value, fromType, fromKind, toType, toKind, toCount, id));
                // The select now reads the converted value, which `write` places just before it.
                e.patch(k, id);
            }
            continue;
        }
        if (e.op(at) != SpvOpStore || e.count(at) < 3) continue;
        // OpStore holds the pointer at word 1 and the value at word 2; the stored type is the
        // pointee at word 3 of the pointer's OpTypePointer.
        uint32_t pointer = e.typeOf(e.word(at + 1)), value = e.word(at + 2);
        size_t pointerAt = e.definition(pointer);
        if (!pointerAt || e.op(pointerAt) != SpvOpTypePointer) continue;
        uint32_t toType = e.word(pointerAt + 3), fromType = e.typeOf(value);
        if (!fromType || toType == fromType) continue;
        uint32_t toCount = 0, fromCount = 0;
        Kind toKind = e.kindOf(toType, toCount), fromKind = e.kindOf(fromType, fromCount);
        // A store of fewer components than the variable has, such as a float2 into an int4, is
        // left as it is.
        if (toKind == Kind::None || fromKind == Kind::None || toCount > fromCount) continue;
        std::vector<uint32_t> added;
        // Truncation comes before conversion: a float4 stored into an int2 is shuffled to a float2
        // and then converted to int2.
        if (toCount < fromCount) {
            // Truncated to the leading components.
            uint32_t narrow = e.vectorType(fromKind, toCount), id = e.newId();
            if (toCount == 1) {
                added = {head(SpvOpCompositeExtract, 5), narrow, id, value, 0};
            } else {
                // The shuffle takes the value as both its vectors and picks components 0 to
                // toCount - 1.
                added = {head(SpvOpVectorShuffle, 5 + toCount), narrow, id, value, value};
                for (uint32_t k = 0; k < toCount; ++k) added.push_back(k);
            }
            value = id;
            fromType = narrow;
        }
        if (fromKind != toKind) {
            uint32_t id = e.newId();
            std::vector<uint32_t> convert = conversion(e, value, fromType, fromKind, toType, toKind, toCount, id);
            added.insert(added.end(), convert.begin(), convert.end());
            value = id;
        }
        e.before(at, added);
        // The store now writes the last id made, the added instructions going just before it.
        e.patch(at + 2, value);
    }
    e.write();
}

// Walks the instructions without an index and renames each OpFMod to OpFRem, whose operands are
// laid out the same; for -7 and 3, OpFMod gives 2 and OpFRem gives -1.
void truncateRemainders(std::vector<uint32_t> & module) {
    for (size_t at = kHeader; at < module.size();) {
        uint32_t n = countOf(module[at]);
        // A zero word count would never advance the walk, so it stops there.
        if (n == 0) return;
        if (opOf(module[at]) == SpvOpFMod) module[at] = head(SpvOpFRem, n);
        at += n;
    }
}

void prepareUniformReads(std::vector<uint32_t> & module) {
    Editor e(module);
    if (!e.usable()) return;
    // How each id is used in the functions: as the pointer of a load, and at
    // all (any operand word equal to it but the literals of the instructions
    // that have some, so an odd literal may count too, which only holds a
    // mend back).
    std::unordered_map<uint32_t, std::pair<size_t, size_t>> uses;   // id -> (loads, all)
    std::vector<size_t> chains;
    std::vector<size_t> bodies;   // where each function's first block starts
    bool opening = false;
    for (size_t at : e.instructions()) {
        uint32_t op = e.op(at);
        if (op == SpvOpAccessChain || op == SpvOpInBoundsAccessChain) chains.push_back(at);
        // After each OpFunction, the first instruction that is neither a parameter nor a label is
        // where that function's first block's body starts; offsets come in module order, so bodies
        // stays sorted.
        if (op == SpvOpFunction) opening = true;
        else if (opening && op != SpvOpFunctionParameter && op != SpvOpLabel) {
            bodies.push_back(at);
            opening = false;
        }
    }
    if (chains.empty()) return;
    // Only chain results are counted, each starting at (0, 0), so a chain never used keeps that
    // entry.
    for (size_t at : chains) uses[e.word(at + 2)];
    for (size_t at : e.instructions()) {
        if (at < e.firstFunction()) continue;
        uint32_t op = e.op(at), n = e.count(at);
        switch (op) {
        // The count is cut before these opcodes' literal operands, such as the component indices
        // of a shuffle after word 4 or a load's memory operands after word 3.
        case SpvOpVectorShuffle: n = std::min(n, 5u); break;
        case SpvOpCompositeExtract: n = std::min(n, 4u); break;
        case SpvOpCompositeInsert: n = std::min(n, 5u); break;
        case SpvOpExtInst: n = std::min(n, 4u); break;
        case SpvOpLoad: n = std::min(n, 4u); break;
        case SpvOpStore: n = std::min(n, 3u); break;
        case SpvOpLoopMerge: n = std::min(n, 3u); break;
        case SpvOpSelectionMerge: n = std::min(n, 2u); break;
        case SpvOpSwitch: n = std::min(n, 3u); break;
        default: break;
        }
        for (uint32_t k = 1; k < n; ++k) {
            auto found = uses.find(e.word(at + k));
            if (found == uses.end()) continue;
            // The chain's own result word is not a use of it.
            bool isResult = (op == SpvOpAccessChain || op == SpvOpInBoundsAccessChain) && k == 2;
            if (isResult) continue;
            ++found->second.second;
            // Word 3 of OpLoad is the pointer it reads.
            if (op == SpvOpLoad && k == 3) ++found->second.first;
        }
    }
    std::map<uint32_t, std::pair<uint32_t, uint32_t>> split;   // chain -> (vector type, component index)
    for (size_t at : chains) {
        uint32_t n = e.count(at);
        // A chain with indices has at least five words: head, type, result, base and indices from
        // word 4.
        if (n < 5) continue;
        size_t baseAt = e.definition(e.typeOf(e.word(at + 3)));
        // Only chains whose base points into the Uniform storage class are mended; `type` then
        // steps down from the pointee with each index.
        if (!baseAt || e.op(baseAt) != SpvOpTypePointer || e.word(baseAt + 2) != SpvStorageClassUniform) continue;
        uint32_t type = e.word(baseAt + 3), lastVector = 0, matrixAt = 0, matrix = 0;
        bool dynamicInMatrix = false;
        for (uint32_t k = 4; k < n; ++k) {
            uint32_t index = e.word(at + k);
            if (!e.isConstant(index)) {
                // Set when a run-time index applies to a matrix or to anything inside one.
                dynamicInMatrix = dynamicInMatrix || matrixAt || (e.definition(type) && e.op(e.definition(type)) == SpvOpTypeMatrix);
                uint32_t components = 0;
                // A run-time scalar uint index becomes an int through a bitcast placed before the
                // chain and is patched in place, so the chains rebuilt below copy the int.
                if (e.kindOf(e.typeOf(index), components) == Kind::Uint && components == 1) {
                    uint32_t id = e.newId();
                    e.before(at, {head(SpvOpBitcast, 4), e.scalarType(Kind::Int), id, index});
                    e.patch(at + k, id);
                }
            }
            size_t typeAt = e.definition(type);
            if (!typeAt) break;
            // Reset at each step, so when the walk goes through every index, lastVector is set
            // only if the last one picked a component of a vector.
            lastVector = 0;
            // matrixAt is the word offset of the index applied to the first matrix met; the words
            // from 3 up to it reach that matrix.
            if (e.op(typeAt) == SpvOpTypeMatrix && !matrixAt) {
                matrixAt = k;
                matrix = type;
            }
            switch (e.op(typeAt)) {
            case SpvOpTypeStruct: {
                size_t constantAt = e.definition(index);
                // A struct member index must be an OpConstant, whose value is word 3; any other
                // gives ~0u, past every member, which sets type to 0 and ends the walk.
                uint32_t member = constantAt && e.op(constantAt) == SpvOpConstant ? e.word(constantAt + 3) : ~0u;
                type = member < e.count(typeAt) - 2 ? e.word(typeAt + 2 + member) : 0;
                break;
            }
            case SpvOpTypeVector:
                lastVector = type;
                type = e.word(typeAt + 2);
                break;
            case SpvOpTypeArray:
            case SpvOpTypeRuntimeArray:
            case SpvOpTypeMatrix: type = e.word(typeAt + 2); break;
            default: type = 0; break;
            }
            if (!type) break;
        }
        uint32_t id = e.word(at + 2), last = e.word(at + n - 1);
        auto const & use = uses[id];
        // A chain used other than as a load's pointer is left, as the rewrites change its result's
        // pointer type; a chain never used passes, 0 being equal to 0.
        if (use.first != use.second) continue;
        // The chain lies in the last function whose body starts at or before it, which needs at
        // least one body before it.
        auto body = std::upper_bound(bodies.begin(), bodies.end(), at);
        if (dynamicInMatrix && type && body != bodies.begin()) {
            // A matrix read with a run-time index (whose rows the translator
            // cannot step through in the flattened block) is copied whole
            // into a local, and the index reads the local.
            size_t pointeeAt = e.definition(e.word(at + 1));
            if (!pointeeAt || e.op(pointeeAt) != SpvOpTypePointer) continue;
            // The copy is a chain to the matrix through the indices before matrixAt, a load of it
            // and a store into the new local; the indices from matrixAt then run on the local
            // under the chain's own result id, so loads through it stay as they are. For
            // cb.m[i][j] the local gets m and the chain becomes local[i][j].
            uint32_t local = e.newId(), whole = e.newId(), loaded = e.newId();
            e.local(*(body - 1), {head(SpvOpVariable, 4),
                                  e.declared(SpvOpTypePointer, {SpvStorageClassFunction, matrix}, false), local,
                                  SpvStorageClassFunction});
            std::vector<uint32_t> copy{head(SpvOpAccessChain, matrixAt), e.declared(SpvOpTypePointer,
                                       {SpvStorageClassUniform, matrix}, false), whole};
            for (uint32_t k = 3; k < matrixAt; ++k) copy.push_back(e.word(at + k));
            copy.insert(copy.end(), {head(SpvOpLoad, 4), matrix, loaded, whole, head(SpvOpStore, 3), local, loaded});
            e.before(at, copy);
            // Head, type, result and local, then the n - matrixAt indices; the result now points
            // into Function storage.
            std::vector<uint32_t> rest{head(SpvOpAccessChain, 4 + n - matrixAt),
                                       e.declared(SpvOpTypePointer, {SpvStorageClassFunction, e.word(pointeeAt + 3)},
                                                  false),
                                       id, local};
            for (uint32_t k = matrixAt; k < n; ++k) rest.push_back(e.word(at + k));
            e.replace(at, rest);
            continue;
        }
        // Only a run-time last index into a vector is split; a constant one is left to the
        // translator.
        if (!lastVector || e.isConstant(last)) continue;
        // The chain stops at the vector; each load takes the component.
        std::vector<uint32_t> shorter{head(static_cast<SpvOp>(e.op(at)), n - 1),
                                      e.declared(SpvOpTypePointer, {SpvStorageClassUniform, lastVector}, false), id};
        for (uint32_t k = 3; k + 1 < n; ++k) shorter.push_back(e.word(at + k));
        e.replace(at, shorter);
        // Each split chain keeps its result id; the vector type and dropped index are kept for
        // rewriting its loads.
        split[id] = {lastVector, last};
    }
    if (!split.empty()) {
        for (size_t at : e.instructions()) {
            if (e.op(at) != SpvOpLoad) continue;
            auto found = split.find(e.word(at + 3));
            if (found == split.end()) continue;
            uint32_t whole = e.newId();
            // The whole vector is loaded under a new id and the extract keeps the old load's type
            // and id, so later uses are untouched; for v[i] of a float4 this is a float4 load and
            // an extract of i.
            e.replace(at, {head(SpvOpLoad, 4), found->second.first, whole, found->first,
                           head(SpvOpVectorExtractDynamic, 5), e.word(at + 1), e.word(at + 2), whole,
                           found->second.second});
        }
    }
    e.write();
}

}  // namespace shader
}  // namespace platform
