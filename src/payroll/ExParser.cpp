/*
 * Compiles salary formula text into a flat node tree and evaluates it over doubles. scan turns the
 * text into tokens, and Parser builds nodes by recursive descent into a Program. The Program also
 * records the distinct item names, the distinct references and whether TAX appears, and compile
 * caches each Program by its text. TExParser compiles lazily, fetches each name's value through
 * onVariable and each reference through context, then runs Machine over arrays indexed by the
 * parser's slots. Every failure, from bad syntax to division by zero or a failing callback,
 * surfaces as EvalError.
 */
#include "payroll/ExParser.h"

#include <QHash>
#include <cmath>
#include <cstdint>
#include <limits>
#include <mutex>
#include <vector>

#include "common/MyFun.h"

// The message is stored as UTF-8 in std::runtime_error, and reason converts it back to a QString.
EvalError::EvalError(const QString& reason) : std::runtime_error(reason.toStdString()) {}

QString EvalError::reason() const { return QString::fromUtf8(what()); }

namespace {

// Var and Ref read the value arrays by slot. The operators from Add to Or appear as the steps of a
// Chain node.
enum class Op {
  Num, Var, Ref, Neg, Not, Chain,
  Add, Sub, Mul, Div,
  Eq, Ne, Lt, Gt, Le, Ge,
  And, Or,
  Round, Abs, Max, Min, Iif, Tax
};

// A chain of one precedence level ("a+b-c", "a<b", "a AND b") is one node
// whose steps are applied from left to right, so that a long sum does not
// make the tree, and the evaluation, as deep as it is long.
struct Node {
  Op op;
  double num = 0;        // Num
  int slot = 0;          // Var: index into the names; Ref: into the references
  // Children are indexes into Program::nodes rather than pointers, so the vector may grow while
  // parsing without invalidating them.
  std::vector<int> kids;
  std::vector<Op> steps;  // Chain: the operator before kids[1], kids[2], ...
};

enum class Tok { End, Num, Name, LParen, RParen, Comma, Plus, Minus, Star, Slash, Eq, Ne, Lt, Gt, Le, Ge };

struct Token {
  Tok kind;
  int pos;  // 1-based character position, for messages
  QString text;
  double num = 0;
};

// Formats a 1-based position for error messages.
QString at(int pos) { return QStringLiteral("第%1个字符处").arg(pos); }

// Splits the text into tokens and appends an End token at position n+1, so the parser can always
// peek one token ahead. Whitespace only separates tokens, and non-ASCII letters count as name
// characters because QChar::isLetter decides.
std::vector<Token> scan(const QString& s) {
  std::vector<Token> out;
  int i = 0;
  const int n = s.size();
  while (i < n) {
    const QChar c = s[i];
    const int pos = i + 1;
    if (c.isSpace()) {
      ++i;
      continue;
    }
    // A number may start with a dot only when a digit follows: ".5" is a number, while a lone "."
    // reaches the symbol switch and is refused there.
    if (c.isDigit() || (c == '.' && i + 1 < n && s[i + 1].isDigit())) {
      int j = i;
      while (j < n && s[j].isDigit()) ++j;
      if (j < n && s[j] == '.') {
        ++j;
        while (j < n && s[j].isDigit()) ++j;
      }
      const QString lit = s.mid(i, j - i);
      // A number running into a letter, an underscore or a second dot is refused rather than
      // split. "3x" fails quoting "3x", and "1.2.3" fails quoting "1.2.".
      if (j < n && (s[j].isLetter() || s[j] == '_' || s[j] == '.'))
        throw EvalError(QStringLiteral("%1的数字“%2%3”写法不对").arg(at(pos), lit, s[j]));
      bool ok = false;
      Token t{Tok::Num, pos, lit};
      t.num = lit.toDouble(&ok);
      if (!ok) throw EvalError(QStringLiteral("%1的数字“%2”写法不对").arg(at(pos), lit));
      out.push_back(t);
      i = j;
      continue;
    }
    // Names start with a letter or underscore and continue with letters, digits and underscores,
    // so "f4" is one token. Keywords and functions are told apart later by isWord.
    if (c.isLetter() || c == '_') {
      int j = i;
      while (j < n && (s[j].isLetterOrNumber() || s[j] == '_')) ++j;
      out.push_back(Token{Tok::Name, pos, s.mid(i, j - i)});
      i = j;
      continue;
    }
    Tok k;
    int len = 1;
    const QChar d = i + 1 < n ? s[i + 1] : QChar();
    switch (c.unicode()) {
      case '(': k = Tok::LParen; break;
      case ')': k = Tok::RParen; break;
      case ',': k = Tok::Comma; break;
      case '+': k = Tok::Plus; break;
      case '-': k = Tok::Minus; break;
      case '*': k = Tok::Star; break;
      case '/': k = Tok::Slash; break;
      case '=': k = Tok::Eq; break;
      case '<':
        // Two-character operators are tried first: "<>" and "<=" here, ">=" below. A "==" scans as
        // two "=" tokens and fails in the parser.
        if (d == '>') { k = Tok::Ne; len = 2; }
        else if (d == '=') { k = Tok::Le; len = 2; }
        else k = Tok::Lt;
        break;
      case '>':
        if (d == '=') { k = Tok::Ge; len = 2; }
        else k = Tok::Gt;
        break;
      default:
        throw EvalError(QStringLiteral("%1有不认识的符号“%2”").arg(at(pos), c));
    }
    out.push_back(Token{k, pos, s.mid(i, len)});
    i += len;
  }
  out.push_back(Token{Tok::End, n + 1, QString()});
  return out;
}

// Keywords and function names match in any letter case: "and", "And" and "AND" are the same word.
bool isWord(const Token& t, const char* w) {
  return t.kind == Tok::Name && t.text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
}

// How a function takes its arguments: expressions, one item reference, or none.
enum class Args { Expressions, Item, None };

struct Function {
  const char* name;
  Op op;
  int minArgs;
  int maxArgs;  // -1: any number from minArgs on
  Args args = Args::Expressions;
  FormulaRef::Kind ref = FormulaRef::Year;  // Op::Ref: what it reads
};

// Only the Op::Ref entries use args and ref; the others take expression arguments, so MAX, for
// example, accepts one or more.
const Function kFunctions[] = {
    {"ROUND", Op::Round, 2, 2},
    {"ABS", Op::Abs, 1, 1},
    {"MAX", Op::Max, 1, -1},
    {"MIN", Op::Min, 1, -1},
    {"IIF", Op::Iif, 3, 3},
    {"TAX", Op::Tax, 1, 1},
    {"YTD", Op::Ref, 1, 1, Args::Item, FormulaRef::YearToDate},
    {"PREV", Op::Ref, 1, 1, Args::Item, FormulaRef::PreviousMonth},
    {"MONTHS", Op::Ref, 0, 0, Args::None, FormulaRef::MonthsWithSalary},
    {"MONTH", Op::Ref, 0, 0, Args::None, FormulaRef::Month},
    {"YEAR", Op::Ref, 0, 0, Args::None, FormulaRef::Year},
};

const Function* findFunction(const Token& t) {
  for (const Function& f : kFunctions)
    if (isWord(t, f.name)) return &f;
  return nullptr;
}

// A keyword is never an item name, so an item called "max" or "or" cannot be referred to in a
// formula.
bool isKeyword(const Token& t) {
  return isWord(t, "AND") || isWord(t, "OR") || isWord(t, "NOT") || findFunction(t);
}

// Rebuilds the canonical spelling of a reference for error messages, whatever letter case the
// formula used.
QString refText(const FormulaRef& r) {
  switch (r.kind) {
    case FormulaRef::YearToDate: return QStringLiteral("YTD(%1)").arg(r.item);
    case FormulaRef::PreviousMonth: return QStringLiteral("PREV(%1)").arg(r.item);
    case FormulaRef::MonthsWithSalary: return QStringLiteral("MONTHS()");
    case FormulaRef::Month: return QStringLiteral("MONTH()");
    case FormulaRef::Year: return QStringLiteral("YEAR()");
  }
  return {};
}

// Names and refs are kept in first-use order, and their positions are the slots the nodes carry.
// Callers must therefore pass values in that same order.
struct Program {
  std::vector<Node> nodes;
  int root = -1;
  QStringList names;
  QVector<FormulaRef> refs;
  bool usesTax = false;
  QString error;  // set when the text does not parse
};

// Precedence, loosest first: OR; AND; NOT; comparisons; + -; * /; unary minus.
// AND and OR sit below the comparisons so that "f1>0 and f2>0" reads as meant.
class Parser {
 public:
  Parser(std::vector<Token> toks, Program& out) : t_(std::move(toks)), c_(out) {}

  void run() {
    // Checked before parsing, so an empty or all-space text gets its own message.
    if (t_.front().kind == Tok::End) throw EvalError(QStringLiteral("表达式为空"));
    c_.root = parseOr();
    const Token& rest = peek();
    // After a full expression, a leftover ")" gets its own message; any other leftover token, as
    // in "f1 f2", means an operator is missing.
    if (rest.kind == Tok::RParen) throw EvalError(QStringLiteral("%1多了一个右括号“)”").arg(at(rest.pos)));
    if (rest.kind != Tok::End) throw EvalError(QStringLiteral("%1的“%2”前缺少运算符").arg(at(rest.pos), rest.text));
  }

 private:
  // Brackets, function arguments and unary operators each go one level
  // deeper; a text nested beyond the limit is refused before it can exhaust
  // the stack.
  class Nesting {
   public:
    // Incremented on entry and decremented when the guard leaves scope, so depth_ is the current
    // nesting, not a running total of brackets.
    explicit Nesting(int& depth) : depth_(depth) {
      if (++depth_ > TExParser::kMaxNesting) throw EvalError(QStringLiteral("公式嵌套过深"));
    }
    ~Nesting() { --depth_; }

   private:
    int& depth_;
  };

  const Token& peek() const { return t_[i_]; }
  // The parser advances past End only in parsePrimary and parseCall, and only just before
  // throwing, so no token beyond End is ever read.
  const Token& next() { return t_[i_++]; }

  // Appends the node and returns its index, which later nodes store in their kids.
  int add(Node n) {
    c_.nodes.push_back(std::move(n));
    return int(c_.nodes.size()) - 1;
  }

  // Parses operand (op operand)* of one level into a chain node.
  template <typename OperandFn, typename OpFn>
  int chain(OperandFn operand, OpFn opOf) {
    // Example: "a+b-c" gives one Chain node with kids [a, b, c] and steps [Add, Sub], evaluated as
    // (a+b)-c. A lone operand is returned as it is, without a Chain node.
    const int first = (this->*operand)();
    Op op;
    if (!opOf(peek(), op)) return first;
    Node n{Op::Chain, 0, 0, {first}, {}};
    do {
      next();
      n.steps.push_back(op);
      n.kids.push_back((this->*operand)());
    } while (opOf(peek(), op));
    return add(std::move(n));
  }

  int parseOr() {
    // OR binds loosest: "a and b or c" is (a and b) or c.
    return chain(&Parser::parseAnd, [](const Token& t, Op& op) {
      op = Op::Or;
      return isWord(t, "OR");
    });
  }
  int parseAnd() {
    return chain(&Parser::parseNot, [](const Token& t, Op& op) {
      op = Op::And;
      return isWord(t, "AND");
    });
  }
  int parseNot() {
    // NOT covers the whole comparison after it: "not a>b" is not (a>b). Repeated NOTs recurse, and
    // each one counts towards the nesting limit.
    if (isWord(peek(), "NOT")) {
      Nesting deeper(depth_);
      next();
      return add(Node{Op::Not, 0, 0, {parseNot()}, {}});
    }
    return parseCompare();
  }
  int parseCompare() {
    // Comparisons chain left to right too: "1<2<0" is (1<2)<0, that is 1<0, giving 0.
    return chain(&Parser::parseSum, [](const Token& t, Op& op) {
      switch (t.kind) {
        case Tok::Eq: op = Op::Eq; return true;
        case Tok::Ne: op = Op::Ne; return true;
        case Tok::Lt: op = Op::Lt; return true;
        case Tok::Gt: op = Op::Gt; return true;
        case Tok::Le: op = Op::Le; return true;
        case Tok::Ge: op = Op::Ge; return true;
        default: return false;
      }
    });
  }
  int parseSum() {
    return chain(&Parser::parseProduct, [](const Token& t, Op& op) {
      // op is written even for tokens that are not + or -; only the returned flag decides whether
      // the chain continues.
      op = t.kind == Tok::Plus ? Op::Add : Op::Sub;
      return t.kind == Tok::Plus || t.kind == Tok::Minus;
    });
  }
  int parseProduct() {
    return chain(&Parser::parseUnary, [](const Token& t, Op& op) {
      op = t.kind == Tok::Star ? Op::Mul : Op::Div;
      return t.kind == Tok::Star || t.kind == Tok::Slash;
    });
  }
  int parseUnary() {
    const Tok k = peek().kind;
    // Unary plus adds no node, while unary minus wraps its operand in Neg, so "--x" is
    // Neg(Neg(x)). Unary binds tighter than *, so "-a*b" is (-a)*b.
    if (k != Tok::Minus && k != Tok::Plus) return parsePrimary();
    Nesting deeper(depth_);
    next();
    const int operand = parseUnary();
    return k == Tok::Minus ? add(Node{Op::Neg, 0, 0, {operand}, {}}) : operand;
  }
  int parsePrimary() {
    const Token& t = next();
    switch (t.kind) {
      case Tok::Num: return add(Node{Op::Num, t.num, 0, {}, {}});
      case Tok::LParen: {
        Nesting deeper(depth_);
        const int e = parseOr();
        const Token& close = next();
        if (close.kind != Tok::RParen) throw missingClose(close, t);
        // Brackets produce no node of their own; the inner expression's index is returned.
        return e;
      }
      case Tok::Name: return parseName(t);
      case Tok::End: throw EvalError(QStringLiteral("表达式在结尾处不完整，缺少运算对象"));
      default:
        throw EvalError(QStringLiteral("%1的“%2”前缺少运算对象").arg(at(t.pos), t.text));
    }
  }
  EvalError missingClose(const Token& got, const Token& open) {
    if (got.kind == Tok::End)
      return EvalError(QStringLiteral("括号不配对：%1的“(”缺少对应的“)”").arg(at(open.pos)));
    return EvalError(QStringLiteral("%1的“%2”前缺少运算符或“)”").arg(at(got.pos), got.text));
  }
  bool isItemName(const Token& t) const { return t.kind == Tok::Name && !isKeyword(t); }

  int parseName(const Token& t) {
    if (const Function* f = findFunction(t)) return parseCall(t, *f);
    if (isKeyword(t))
      throw EvalError(QStringLiteral("%1的“%2”前缺少运算对象").arg(at(t.pos), t.text));
    // Names are matched case-sensitively and de-duplicated: "f1+f1*2" has one slot, while "f1" and
    // "F1" get two.
    int slot = c_.names.indexOf(t.text);
    if (slot < 0) {
      slot = int(c_.names.size());
      c_.names.append(t.text);
    }
    return add(Node{Op::Var, 0, slot, {}, {}});
  }

  // Parses the bracketed arguments after a function name according to its Args kind and checks
  // their count. Reference calls are de-duplicated into Program::refs.
  int parseCall(const Token& t, const Function& f) {
    Nesting deeper(depth_);
    const Token& open = next();
    if (open.kind != Tok::LParen)
      throw EvalError(QStringLiteral("%1的函数 %2 后面缺少“(”").arg(at(t.pos), t.text));
    Node n{f.op, 0, 0, {}, {}};
    QString item;
    if (f.args == Args::Item) {
      const Token& arg = next();
      // An item argument must be a single plain name followed by ")": "YTD(f4)" is accepted, but
      // "YTD(f4+1)" and "YTD(max)" are not.
      if (!isItemName(arg) || peek().kind != Tok::RParen)
        throw EvalError(QStringLiteral("%1的函数 %2 的参数应为一个工资项目，如 %3(f4)")
                            .arg(at(t.pos), t.text, t.text.toUpper()));
      item = arg.text;
    } else if (f.args == Args::None) {
      if (peek().kind != Tok::RParen)
        throw EvalError(QStringLiteral("%1的函数 %2 不带参数，应写作 %3()").arg(at(t.pos), t.text, t.text.toUpper()));
    } else if (peek().kind != Tok::RParen) {
      for (;;) {
        // Each argument is a full expression down from OR, and commas are the only separator.
        n.kids.push_back(parseOr());
        if (peek().kind != Tok::Comma) break;
        next();
      }
    }
    const Token& close = next();
    if (close.kind != Tok::RParen) throw missingClose(close, open);
    // Item calls keep the item in a local, not in kids, so their count is fixed at 1.
    const int count = f.args == Args::Item ? 1 : int(n.kids.size());
    // Example: "ROUND(f1)" has count 1 against a minimum and maximum of 2, and fails asking for 2.
    // "MAX()" fails asking for at least 1.
    if (count < f.minArgs || (f.maxArgs >= 0 && count > f.maxArgs)) {
      const QString want = f.maxArgs < 0 ? QStringLiteral("至少%1个").arg(f.minArgs)
                                         : QStringLiteral("%1个").arg(f.minArgs);
      throw EvalError(QStringLiteral("%1的函数 %2 需要%3参数，写了%4个").arg(at(t.pos), t.text, want).arg(count));
    }
    if (f.op == Op::Tax) c_.usesTax = true;
    if (f.op == Op::Ref) {
      const FormulaRef ref{f.ref, item};
      // Equal references share a slot, so "YTD(f4)+YTD(f4)" fetches the year-to-date value once.
      n.slot = c_.refs.indexOf(ref);
      if (n.slot < 0) {
        n.slot = c_.refs.size();
        c_.refs.append(ref);
      }
    }
    return add(std::move(n));
  }

  std::vector<Token> t_;
  size_t i_ = 0;
  int depth_ = 0;
  Program& c_;
};

std::shared_ptr<const Program> compile(const QString& text) {
  // Formulas are few and evaluated once per salary row: keep each text's
  // compiled form for the life of the program, bounded against odd callers.
  static std::mutex mutex;
  // The cache is guarded by the mutex, so compile may be called from several threads. Cached
  // Programs are never modified and are handed out as shared pointers to const.
  static QHash<QString, std::shared_ptr<const Program>> cache;
  std::lock_guard<std::mutex> lock(mutex);
  auto it = cache.constFind(text);
  if (it != cache.constEnd()) return it.value();
  auto c = std::make_shared<Program>();
  try {
    Parser(scan(text), *c).run();
  } catch (const EvalError& e) {
    c->nodes.clear();
    c->names.clear();
    c->refs.clear();
    c->usesTax = false;
    c->error = e.reason();
  }
  // When the cache reaches 4096 entries it is emptied completely. Programs already handed out stay
  // alive through their shared pointers.
  if (cache.size() >= 4096) cache.clear();
  cache.insert(text, c);
  return c;
}

// Converts a value to an integer for bitwise AND and OR, refusing fractions and magnitudes beyond
// the bound: 3 and 1.0 pass, 0.5 throws.
std::int64_t whole(double v, const char* op) {
  if (v != std::floor(v) || std::fabs(v) > 9.007199254740992e15)
    throw EvalError(QStringLiteral("%1 只能用于整数，%2 不是整数").arg(QLatin1String(op)).arg(v, 0, 'g', 15));
  return static_cast<std::int64_t>(v);
}

// Turns an overflow to infinity, or a NaN, into an evaluation error.
double checked(double v) {
  if (!std::isfinite(v)) throw EvalError(QStringLiteral("计算结果超出数值范围"));
  return v;
}

// Applies one chain step. Comparisons give 1 or 0, while AND and OR work bit by bit on integers:
// "2 and 1" is 0 and "2 or 1" is 3.
double step(Op op, double a, double b) {
  switch (op) {
    case Op::Add: return checked(a + b);
    case Op::Sub: return checked(a - b);
    case Op::Mul: return checked(a * b);
    case Op::Div:
      // A zero divisor is refused before dividing, so "f1/0" is an error rather than infinity.
      if (b == 0) throw EvalError(QStringLiteral("除数为零"));
      return checked(a / b);
    case Op::Eq: return a == b ? 1 : 0;
    case Op::Ne: return a != b ? 1 : 0;
    case Op::Lt: return a < b ? 1 : 0;
    case Op::Gt: return a > b ? 1 : 0;
    case Op::Le: return a <= b ? 1 : 0;
    case Op::Ge: return a >= b ? 1 : 0;
    case Op::And: return double(whole(a, "AND") & whole(b, "AND"));
    case Op::Or: return double(whole(a, "OR") | whole(b, "OR"));
    default: return 0;
  }
}

EvalError notANumber(const QString& what) { return EvalError(QStringLiteral("“%1”的值不是数字").arg(what)); }

// Rethrows a failure of the program's callback or context as an evaluation failure.
template <typename Fn>
double ask(Fn fn, const QString& what) {
  double v;
  try {
    v = fn();
  } catch (const EvalError&) {
    throw;
  } catch (const std::exception& e) {
    throw EvalError(QString::fromUtf8(e.what()));
  } catch (...) {
    throw EvalError(QStringLiteral("无法取得“%1”的值").arg(what));
  }
  if (!std::isfinite(v)) throw notANumber(what);
  return v;
}

// Walks the node tree recursively from a given index, reading names and references from the arrays
// by slot. It holds only references and pointers, so the Program and the arrays must outlive it.
class Machine {
 public:
  Machine(const Program& c, const double* values, const double* refs, FormulaContext* context)
      : c_(c), v_(values), r_(refs), context_(context) {}

  double eval(int i) const {
    const Node& n = c_.nodes[i];
    auto k = [&](int j) { return eval(n.kids[j]); };
    switch (n.op) {
      case Op::Num: return n.num;
      case Op::Var: return v_[n.slot];
      case Op::Ref: return r_[n.slot];
      case Op::Neg: return -k(0);
      // NOT treats any nonzero value as true: "not 5" is 0 and "not 0" is 1.
      case Op::Not: return k(0) == 0 ? 1 : 0;
      case Op::Chain: {
        double r = k(0);
        // Each kid is evaluated just before its step is applied, so an error in a later operand
        // surfaces only after the earlier steps have succeeded.
        for (size_t j = 0; j < n.steps.size(); ++j) r = step(n.steps[j], r, eval(n.kids[j + 1]));
        return r;
      }
      case Op::Round: {
        const double x = k(0), d = k(1);
        // The digit count must be a whole number from 0 to 10, so ROUND(x, 2.5) and ROUND(x, -1)
        // both fail.
        if (d != std::floor(d) || d < 0 || d > 10)
          throw EvalError(QStringLiteral("ROUND 的小数位数应为 0 到 10 的整数"));
        return MyFun::roundTo(int(d), x);
      }
      case Op::Abs: return std::fabs(k(0));
      case Op::Max:
      case Op::Min: {
        // MAX and MIN fold over their arguments left to right; with a single argument it is
        // returned unchanged.
        double r = k(0);
        for (size_t j = 1; j < n.kids.size(); ++j) {
          const double x = eval(n.kids[j]);
          r = n.op == Op::Max ? std::max(r, x) : std::min(r, x);
        }
        return r;
      }
      case Op::Iif: return k(0) != 0 ? k(1) : k(2);  // only the chosen branch is computed
      case Op::Tax: {
        const double x = k(0);
        // The argument is computed first, so its errors come before the missing-context one. A TAX
        // inside an IIF branch that is not taken never needs a context.
        if (!context_) throw EvalError(QStringLiteral("函数 TAX 只能在工资计算中使用"));
        return ask([&] { return context_->withholding(x); }, QStringLiteral("TAX"));
      }
      default: return step(n.op, k(0), k(1));
    }
  }

 private:
  const Program& c_;
  const double* v_;
  const double* r_;
  FormulaContext* context_;
};

}  // namespace

// Holds the shared Program, so TExParser objects with the same text share one compiled form
// through compile's cache.
struct TExParser::Compiled {
  std::shared_ptr<const Program> program;
};

TExParser::TExParser() = default;
TExParser::~TExParser() = default;

// Keeps the compiled form when the same text is set again, and drops it for any other text.
// Nothing is parsed here, so syntax errors appear only on first use.
void TExParser::setExpression(const QString& text) {
  if (compiled_ && text == text_) return;
  text_ = text;
  compiled_.reset();
}

QString TExParser::expression() const { return text_; }

// Compiles on the first call and keeps the result. A text that failed to parse throws its stored
// message on every call, so names, references, usesTax and evaluate all fail alike.
const TExParser::Compiled& TExParser::compiled() {
  if (!compiled_) compiled_ = std::make_shared<const Compiled>(Compiled{compile(text_)});
  const Program& p = *compiled_->program;
  if (!p.error.isEmpty()) throw EvalError(p.error);
  return *compiled_;
}

QStringList TExParser::names() { return compiled().program->names; }

QVector<FormulaRef> TExParser::references() { return compiled().program->refs; }

bool TExParser::usesTax() { return compiled().program->usesTax; }

// Fetches one value per name through onVariable and one per reference through context, both in
// slot order, then evaluates. All references are fetched before evaluation, so a YTD in an IIF
// branch that is not taken still needs a context.
double TExParser::evaluate() {
  const Program& p = *compiled().program;
  std::vector<double> values;
  values.reserve(p.names.size());
  for (const QString& name : p.names) {
    // The check sits inside the loop, so a formula without names, such as "1+2", needs no
    // onVariable.
    if (!onVariable) throw EvalError(QStringLiteral("无法取得“%1”的值").arg(name));
    values.push_back(ask([&] { return onVariable(name); }, name));
  }
  std::vector<double> refs;
  refs.reserve(p.refs.size());
  for (const FormulaRef& r : p.refs) {
    const QString what = refText(r);
    if (!context) throw EvalError(QStringLiteral("函数 %1 只能在工资计算中使用").arg(what));
    refs.push_back(ask(
        [&]() -> double {
          switch (r.kind) {
            case FormulaRef::YearToDate: return context->yearToDate(r.item);
            case FormulaRef::PreviousMonth: return context->previousMonth(r.item);
            case FormulaRef::MonthsWithSalary: return context->monthsWithSalary();
            case FormulaRef::Month: return context->month();
            case FormulaRef::Year: return context->year();
          }
          return 0;
        },
        what));
  }
  return evaluate(values.data(), refs.data());
}

// Takes values already ordered like names() and references(), and each array must hold at least
// that many entries. Every value is checked first, so a NaN fails even when it sits in a branch
// that would not be computed.
double TExParser::evaluate(const double* nameValues, const double* refValues) {
  const Program& p = *compiled().program;
  for (int i = 0; i < p.names.size(); ++i)
    if (!std::isfinite(nameValues[i])) throw notANumber(p.names[i]);
  for (int i = 0; i < p.refs.size(); ++i)
    if (!std::isfinite(refValues[i])) throw notANumber(refText(p.refs[i]));
  return Machine(p, nameValues, refValues, context).eval(p.root);
}
