// Expression evaluation and operand reading over the scanner's tokens.
#include "assembler/Evaluator.h"

#include <limits>
#include <string>
#include <vector>

#include <cerrno>
#include "processor/Errors.h"

namespace tarvik {
namespace {

[[noreturn]] void fail(std::string_view word) { throw EConvertError(std::string(word)); }

[[noreturn]] void notAnInteger(std::string_view text) {
  const std::string_view pattern = errorWord(ewNotInteger);
  const size_t at = pattern.find("%s");
  std::string message(pattern.substr(0, at));
  message += text;
  message += pattern.substr(at + 2);
  throw EConvertError(message);
}

bool isBinaryOperator(TTokenKind k) {
  return k == tkMultiply || k == tkDivide || k == tkPlus || k == tkMinus || k == tkOr || k == tkXor ||
         k == tkAnd;
}

// 32-bit arithmetic that wraps: computed on unsigned words, read back signed.
int32_t wrap(uint32_t u) { return static_cast<int32_t>(u); }

int32_t combine(TTokenKind op, int32_t a, int32_t b) {
  const auto ua = static_cast<uint32_t>(a), ub = static_cast<uint32_t>(b);
  switch (op) {
    case tkMultiply: return wrap(ua * ub);
    case tkDivide:
      if (b == 0) fail(msg::kDivision);
      if (a == std::numeric_limits<int32_t>::min() && b == -1) fail(msg::kOverflow);
      return a / b;  // C++ truncates toward zero, as the language asks
    case tkPlus: return wrap(ua + ub);
    case tkMinus: return wrap(ua - ub);
    case tkOr: return wrap(ua | ub);
    case tkXor: return wrap(ua ^ ub);
    case tkAnd: return wrap(ua & ub);
    default: return b;
  }
}

// One level of the expression grammar: the whole expression, the rest of it
// after a unary operator, or the inside of parentheses. The levels live on
// an explicit stack, so a line of thousands of "(" cannot exhaust the
// machine stack.
struct Frame {
  TTokenKind opener;   // tkNull for the whole expression, else tkPlus/tkMinus/tkNot/tkOpen
  TTokenKind pending;  // pending binary operator, tkNull for none
  TValue result;
};

class FrameStack {
 public:
  bool empty() const { return size_ == 0; }
  Frame& top() { return size_ <= kInline ? inline_[size_ - 1] : more_[size_ - 1 - kInline]; }
  void push(TTokenKind opener) {
    const Frame f{opener, tkNull, TValue{}};
    if (size_ < kInline) inline_[size_] = f; else more_.push_back(f);
    ++size_;
  }
  Frame pop() {
    Frame f = top();
    if (size_ > kInline) more_.pop_back();
    --size_;
    return f;
  }

 private:
  static constexpr size_t kInline = 16;  // ordinary expressions never allocate
  Frame inline_[kInline];
  std::vector<Frame> more_;
  size_t size_ = 0;
};

// Step 2 of the evaluation: the first operand is taken as it is, any later
// one is combined with the pending operator and makes the result computed.
void take(Frame& f, TValue operand) {
  if (f.pending == tkNull) {
    f.result = operand;
  } else {
    f.result.value = combine(f.pending, f.result.value, operand.value);
    f.result.kind = skComputed;
  }
}

}  // namespace

TValue UnpackChecked(uint32_t word) {
  const uint32_t kind = UnpackKind(word);
  if (kind == skMnemonic) fail(msg::kUnexpected);
  return TValue{UnpackValue(word), static_cast<TSymbolKind>(kind)};
}

TValue ReadNumber(const TSynHighLighterIDE& scanner) {
  if (scanner.GetTokenKind() != tkNumber) fail(msg::kNumber);
  const std::string_view text = scanner.GetToken();
  if (!text.empty() && text[0] == '%') {
    uint32_t v = 0;
    for (char c : text.substr(1)) {
      if (c != '0' && c != '1') fail(msg::kNumber);
      v = (v << 1) | static_cast<uint32_t>(c - '0');  // bits shifted out are lost
    }
    return TValue{wrap(v), skLiteral};
  }
  if (!text.empty() && text[0] == '$') {
    // Hexadecimal converts up to 32 significant bits, taken as the signed pattern.
    if (text.size() == 1) notAnInteger(text);
    uint64_t v = 0;
    for (char c : text.substr(1)) {
      const auto u = static_cast<unsigned char>(c);
      if (!isHexDigit(u)) notAnInteger(text);
      v = v * 16 + (isDecDigit(u) ? u - '0' : (u | 0x20) - 'a' + 10);
      if (v > 0xFFFFFFFFu) notAnInteger(text);
    }
    return TValue{wrap(static_cast<uint32_t>(v)), skLiteral};
  }
  // Decimal converts up to the largest signed 32-bit value.
  if (text.empty()) notAnInteger(text);
  uint64_t v = 0;
  for (char c : text) {
    if (!isDecDigit(static_cast<unsigned char>(c))) notAnInteger(text);
    v = v * 10 + static_cast<uint64_t>(c - '0');
    if (v > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) notAnInteger(text);
  }
  return TValue{static_cast<int32_t>(v), skLiteral};
}

TValue ReadChar(const TSynHighLighterIDE& scanner) {
  if (scanner.GetTokenKind() != tkChar) fail(msg::kChar);
  const std::string_view text = scanner.GetToken();
  if (text.size() < 3) fail(msg::kSyntax);
  if (text[2] != '\'') fail(msg::kClosing);
  return TValue{static_cast<unsigned char>(text[1]), skLiteral};
}

TMnemonic ReadMnemonic(const TSynHighLighterIDE& scanner, const SymbolTable& symbols) {
  if (scanner.GetTokenKind() != tkKey) fail(msg::kOpcode);
  const std::optional<uint32_t> word = symbols.find(scanner.GetToken());
  if (!word || UnpackKind(*word) != skMnemonic || UnpackForm(*word) == ofNone) fail(msg::kOpcode);
  return TMnemonic{static_cast<uint32_t>(UnpackValue(*word)), UnpackForm(*word)};
}

int ReadRegister(const TSynHighLighterIDE& scanner, const SymbolTable& symbols, TPicoBlazeVariant variant) {
  if (scanner.GetTokenKind() != tkIdentifier) fail(msg::kRegister);
  const std::optional<uint32_t> word = symbols.find(scanner.GetToken());
  if (!word || UnpackKind(*word) != skRegister) fail(msg::kRegister);
  const int number = UnpackValue(*word);
  if (number > HighestRegister(variant)) fail(msg::kRegister);
  return number * 256;
}

void ExpectComma(TSynHighLighterIDE& scanner) {
  if (scanner.GetTokenKind() != tkComma) fail(msg::kComma);
  scanner.NextNonSpace();
}

TValue Evaluate(TSynHighLighterIDE& scanner, const SymbolTable& symbols) {
  FrameStack frames;
  frames.push(tkNull);
  for (;;) {
    // Step 1: one operand at the current token.
    Frame& f = frames.top();
    TValue operand;
    bool finished = false;  // a register, condition or option ends this level at once
    switch (const TTokenKind kind = scanner.GetTokenKind()) {
      case tkIdentifier: {
        const std::optional<uint32_t> word = symbols.find(scanner.GetToken());
        if (!word) fail(msg::kUndefined);
        operand = TValue{UnpackValue(*word), static_cast<TSymbolKind>(UnpackKind(*word))};
        if (operand.kind == skMnemonic || operand.kind == skDirective) fail(msg::kOpcode);
        if (operand.kind == skRegister || operand.kind == skCondition || operand.kind == skOption) {
          // Such an operand cannot take part in arithmetic: after an operator
          // it would silently replace everything computed so far.
          if (f.pending != tkNull) fail(msg::kSyntax);
          f.result = operand;
          finished = true;
        }
        break;
      }
      case tkNumber: operand = ReadNumber(scanner); break;
      case tkChar: operand = ReadChar(scanner); break;
      case tkColon: fail(msg::kLabel);
      case tkPlus:
      case tkMinus:
      case tkNot:
      case tkOpen:
        // A unary operator or "(" opens a new level; its value is the operand.
        scanner.NextNonSpace();
        frames.push(kind);
        continue;
      default: fail(msg::kSyntax);
    }
    if (!finished) {
      take(f, operand);
      scanner.NextNonSpace();  // step 3: past the operand
    }

    // Step 4 at each level that ends here, innermost first.
    for (;;) {
      Frame& g = frames.top();
      if (!finished) {
        const TTokenKind next = scanner.GetTokenKind();
        if (isBinaryOperator(next)) {
          g.pending = next;
          scanner.NextNonSpace();
          break;  // to step 1 on this level
        }
        if (next == tkIdentifier || next == tkNumber || next == tkColon) fail(msg::kSyntax);
      }
      // This level's expression is complete.
      const Frame done = frames.pop();
      if (frames.empty()) return done.result;
      Frame& parent = frames.top();
      TValue value = done.result;
      switch (done.opener) {
        case tkMinus: value.value = wrap(0u - static_cast<uint32_t>(value.value)); break;
        case tkNot: value.value = wrap(~static_cast<uint32_t>(value.value)); break;
        case tkOpen:
          if (scanner.GetTokenKind() != tkClose) fail(msg::kClosing);
          break;
        default: break;
      }
      take(parent, value);
      // After "( ... )" step 3 advances past the ")"; a unary level already
      // stands on the token after its expression.
      if (done.opener == tkOpen) scanner.NextNonSpace();
      finished = false;
    }
  }
}

}  // namespace tarvik
