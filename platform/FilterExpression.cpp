/*
 * Parses and evaluates the filter language. tokenize() cuts the text into tokens with 1-based
 * positions. Parser builds a Cond tree by recursive descent, with or binding loosest, then and,
 * then not and brackets, then single comparisons, and collects each distinct field name once.
 * FilterExpression keeps that tree in a shared const node. matches() asks a callback for the value
 * and type of each named field, has the Evaluator check that compared types go together, and then
 * evaluates the tree for that row. Every error is a FilterError whose message gives the position
 * in the text.
 */
#include "platform/FilterExpression.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <QTime>

#include <cmath>
#include <optional>
#include <vector>

#include "platform/QuotedText.h"

namespace quarnel {

namespace {

// ---------------------------------------------------------------------------------------------
// Tokens

// clang-format off
enum class Tok {
  // End is always the last token, and the parser relies on it to stop.
  End, Name, String, Number, LParen, RParen, Eq, Ne, Lt, Gt, Le, Ge,
  And, Or, Not, Is, Null, True, False
};
// clang-format on

struct Token {
  Tok kind = Tok::End;
  QString raw;   // as written, for messages
  QString text;  // field name without brackets, string literal without quotes, number text
  int pos = 0;   // 1-based column of the first character
};

QString errorAt(int pos, const QString& what) {
  return QStringLiteral("Error in filter text at position %1: %2").arg(pos).arg(what);
}

[[noreturn]] void fail(int pos, const QString& what) {
  // Positions are 1-based, so an error at the first character reports position 1.
  throw FilterError(errorAt(pos, what).toStdString());
}

bool isNameStart(QChar c) { return c.isLetter() || c == u'_'; }
bool isNameChar(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

std::vector<Token> tokenize(const QString& s) {
  std::vector<Token> out;
  const int n = int(s.size());
  int i = 0;
  while (true) {
    while (i < n && s[i].isSpace()) ++i;
    Token t;
    // The position is taken after the blanks, so End carries the text length plus one: in "a =" it
    // is 4.
    t.pos = i + 1;
    if (i >= n) {
      t.kind = Tok::End;
      out.push_back(t);
      return out;
    }
    const int start = i;
    const QChar c = s[i];
    if (c == u'\'') {
      // An unclosed quoted text is reported at its opening quote.
      const std::optional<QString> value = readQuoted(s, i);
      if (!value)
        fail(t.pos, QStringLiteral("the quoted text that starts here is not closed with '"));
      t.kind = Tok::String;
      t.text = *value;
    } else if (c == u'[') {
      // Anything up to the first ']' is the name, spaces and operators included, so "[Mine Life]"
      // names one field; a name cannot hold ']'.
      const int close = int(s.indexOf(u']', i + 1));
      if (close < 0)
        fail(t.pos, QStringLiteral("the field name in brackets that starts here is not closed "
                                   "with ']'"));
      t.text = s.mid(i + 1, close - i - 1).trimmed();
      if (t.text.isEmpty()) fail(t.pos, QStringLiteral("empty field name in brackets"));
      t.kind = Tok::Name;
      i = close + 1;
    } else if (c.isDigit() || (c == u'-' && i + 1 < n && s[i + 1].isDigit())) {
      // A '-' starts a number only right before a digit, so "-3" is one token while "- 3" fails on
      // the '-'.
      ++i;
      while (i < n && s[i].isDigit()) ++i;
      // A fraction needs a digit after the point: "5." gives the number 5 and then fails on '.'.
      // Exponents are not read.
      if (i + 1 < n && s[i] == u'.' && s[i + 1].isDigit()) {
        i += 2;
        while (i < n && s[i].isDigit()) ++i;
      }
      t.kind = Tok::Number;
      t.text = s.mid(start, i - start);
    } else if (isNameStart(c)) {
      while (i < n && isNameChar(s[i])) ++i;
      t.text = s.mid(start, i - start);
      // Keywords are matched without regard to case, so "AND" and "and" are alike; any other word
      // is a field name.
      const QString k = t.text.toLower();
      t.kind = k == u"and"     ? Tok::And
               : k == u"or"    ? Tok::Or
               : k == u"not"   ? Tok::Not
               : k == u"is"    ? Tok::Is
               : k == u"null"  ? Tok::Null
               : k == u"true"  ? Tok::True
               : k == u"false" ? Tok::False
                               : Tok::Name;
    } else if (c == u'(') {
      t.kind = Tok::LParen;
      ++i;
    } else if (c == u')') {
      t.kind = Tok::RParen;
      ++i;
    } else if (c == u'=') {
      t.kind = Tok::Eq;
      ++i;
    } else if (c == u'<') {
      ++i;
      t.kind = Tok::Lt;
      // "<>" means not equal; "!=" is not taken and fails as an unexpected '!'.
      if (i < n && s[i] == u'>') {
        t.kind = Tok::Ne;
        ++i;
      } else if (i < n && s[i] == u'=') {
        t.kind = Tok::Le;
        ++i;
      }
    } else if (c == u'>') {
      ++i;
      t.kind = Tok::Gt;
      if (i < n && s[i] == u'=') {
        t.kind = Tok::Ge;
        ++i;
      }
    } else {
      fail(t.pos, QStringLiteral("unexpected character '%1'").arg(c));
    }
    // raw keeps the text as written, quotes and brackets included, for messages.
    t.raw = s.mid(start, i - start);
    out.push_back(t);
  }
}

// ---------------------------------------------------------------------------------------------
// Tree

enum class Op { Eq, Ne, Lt, Gt, Le, Ge, Contains };

struct Operand {
  enum Kind { Field, Null, Text, Integer, Real, Boolean } kind = Null;
  // An index into Parser::names_, which becomes FilterNode::fieldNames.
  int field = -1;  // index into the referenced field names
  QString text;
  qint64 integer = 0;
  double real = 0;
  bool boolean = false;
  QString raw;  // as written, for messages
};

struct Cond {
  enum Kind { Or, And, Not, Compare, IsNull, Truth } kind = Truth;
  std::vector<Cond> children;  // Or, And: two or more; Not: one
  Op op = Op::Eq;
  Operand lhs, rhs;      // Compare: both; IsNull, Truth: lhs
  bool negated = false;  // IsNull: "is not null"
  int pos = 0;
};

}  // namespace

// The parsed text: the condition tree and the fields it names.
struct FilterNode {
  // The distinct field names in the order first met; Operand::field indexes this list, and
  // matches() resolves each name once per row.
  QStringList fieldNames;
  Cond root;
};

namespace {

class Parser {
 public:
  explicit Parser(const QString& text) : tokens_(tokenize(text)) {}

  FilterNode parse() {
    FilterNode node;
    node.root = orExpr();
    // The whole text must be used, so "a = 1 b = 2" fails at 'b'.
    if (peek().kind != Tok::End) expected(QStringLiteral("'and', 'or' or the end of the text"));
    node.fieldNames = names_;
    return node;
  }

 private:
  const Token& peek() const { return tokens_[pos_]; }
  // Never moves past the End token, so taking at the end keeps returning End instead of running
  // off the vector.
  Token take() { return tokens_[pos_ < tokens_.size() - 1 ? pos_++ : pos_]; }

  static QString describe(const Token& t) {
    if (t.kind == Tok::End) return QStringLiteral("the end of the text");
    // Quoted literals are shown with their own quotes; other tokens get quotes added.
    return t.kind == Tok::String ? t.raw : QStringLiteral("'%1'").arg(t.raw);
  }

  // "expected <what> after <previous token>, found <current token>"
  [[noreturn]] void expected(const QString& what, bool sayAfter = true) const {
    const Token& t = peek();
    QString after;
    // sayAfter is false where the message itself names what went wrong, as for an unclosed '('.
    if (sayAfter && pos_ > 0) after = QStringLiteral(" after ") + describe(tokens_[pos_ - 1]);
    fail(t.pos, QStringLiteral("expected %1%2, found %3").arg(what, after, describe(t)));
  }

  // Flattens a run of the same joiner into one node: "a or b or c" is one Or with three children.
  // With no joiner, the single child comes back unwrapped.
  Cond chain(Cond::Kind kind, Tok joiner, Cond (Parser::*next)()) {
    Cond first = (this->*next)();
    if (peek().kind != joiner) return first;
    Cond c;
    c.kind = kind;
    c.children.push_back(std::move(first));
    while (peek().kind == joiner) {
      take();
      c.children.push_back((this->*next)());
    }
    return c;
  }

  Cond orExpr() { return chain(Cond::Or, Tok::Or, &Parser::andExpr); }
  // and binds tighter than or, so "a or b and c" reads as a or (b and c).
  Cond andExpr() { return chain(Cond::And, Tok::And, &Parser::unary); }

  // Bounds the recursion of parsing and evaluation for texts such as "((((...".
  struct Nesting {
    explicit Nesting(Parser* p) : parser(p) {
      // Each unary() call counts one level, so each bracket and each "not" adds one, and the level
      // past 200 is refused. The destructor gives the level back on the way out, also when an
      // error unwinds.
      if (++parser->depth_ > kMaxDepth)
        fail(parser->peek().pos, QStringLiteral("the condition is nested too deeply"));
    }
    ~Nesting() { --parser->depth_; }
    Parser* parser;
  };
  static constexpr int kMaxDepth = 200;

  Cond unary() {
    const Nesting nesting(this);
    if (peek().kind == Tok::Not) {
      take();
      Cond c;
      c.kind = Cond::Not;
      // "not" applies only to the next unary: "not a = 1 and b = 2" reads as (not a = 1) and b =
      // 2.
      c.children.push_back(unary());
      return c;
    }
    if (peek().kind == Tok::LParen) {
      const Token open = take();
      // Brackets restart at the loosest level, so any condition may stand inside them; the inner
      // tree is returned without a node of its own.
      Cond inner = orExpr();
      if (peek().kind != Tok::RParen)
        expected(QStringLiteral("')' to close the '(' at position %1").arg(open.pos), false);
      take();
      return inner;
    }
    // Anything else here, such as ")" or "and", is refused as a missing condition.
    if (!startsOperand(peek().kind)) expected(QStringLiteral("a condition"));
    return comparison();
  }

  static bool startsOperand(Tok k) {
    return k == Tok::Name || k == Tok::String || k == Tok::Number || k == Tok::True ||
           k == Tok::False || k == Tok::Null;
  }

  static std::optional<Op> compareOp(Tok k) {
    switch (k) {
      case Tok::Eq: return Op::Eq;
      case Tok::Ne: return Op::Ne;
      case Tok::Lt: return Op::Lt;
      case Tok::Gt: return Op::Gt;
      case Tok::Le: return Op::Le;
      case Tok::Ge: return Op::Ge;
      default: return std::nullopt;
    }
  }

  Cond comparison() {
    Cond c;
    c.pos = peek().pos;
    c.lhs = operand();
    // Takes "x is null" and "x is not null"; after "is", anything but an optional "not" and then
    // "null" fails.
    if (peek().kind == Tok::Is) {
      take();
      c.kind = Cond::IsNull;
      if (peek().kind == Tok::Not) {
        take();
        c.negated = true;
      }
      if (peek().kind != Tok::Null) expected(QStringLiteral("'null'"));
      take();
      return c;
    }
    std::optional<Op> op = compareOp(peek().kind);
    // "contains" is an operator only where one is expected, so a field may still be named so.
    if (peek().kind == Tok::Name && peek().text.compare(u"contains", Qt::CaseInsensitive) == 0)
      op = Op::Contains;
    if (!op) {
      // A Boolean field, or true/false, may stand alone as a condition.
      if (c.lhs.kind == Operand::Field || c.lhs.kind == Operand::Boolean) {
        // In "[Active] and x = 1", Active becomes a Truth condition, while "[Active] 5" fails as a
        // missing operator. Whether the field is Boolean is checked at evaluation, in checkTypes.
        if (!startsOperand(peek().kind)) {
          c.kind = Cond::Truth;
          return c;
        }
      }
      expected(QStringLiteral("a comparison operator (=, <>, <, >, <=, >=, contains)"));
    }
    const Token opToken = take();
    c.kind = Cond::Compare;
    c.op = *op;
    if (!startsOperand(peek().kind)) expected(QStringLiteral("a field name or a value"));
    c.rhs = operand();
    // Null may be compared only by = or <>, so "x < null" is refused at the operator's position.
    if ((c.lhs.kind == Operand::Null || c.rhs.kind == Operand::Null) && c.op != Op::Eq &&
        c.op != Op::Ne) {
      fail(opToken.pos, QStringLiteral("null can only be compared with = or <>"));
    }
    return c;
  }

  Operand operand() {
    const Token t = take();
    Operand o;
    o.raw = t.raw;
    switch (t.kind) {
      case Tok::Name: {
        o.kind = Operand::Field;
        int index = -1;
        for (int i = 0; i < names_.size(); ++i) {
          // Names are matched without regard to case, so "[Area]" and "area" share one index and
          // are resolved once.
          if (names_[i].compare(t.text, Qt::CaseInsensitive) == 0) index = i;
        }
        if (index < 0) {
          index = int(names_.size());
          names_.append(t.text);
        }
        o.field = index;
        break;
      }
      case Tok::String:
        o.kind = Operand::Text;
        o.text = t.text;
        break;
      case Tok::Number: {
        bool ok = false;
        // Digits that fit qint64 stay exact. Longer ones, such as twenty digits, become a double,
        // and so does any number with a fraction.
        o.integer = t.text.toLongLong(&ok);
        if (ok) {
          o.kind = Operand::Integer;
        } else {
          o.kind = Operand::Real;
          o.real = t.text.toDouble(&ok);
          // A number too large for a double is refused rather than kept as infinity.
          if (!ok || !std::isfinite(o.real)) fail(t.pos, QStringLiteral("number out of range"));
        }
        break;
      }
      case Tok::True:
      case Tok::False:
        o.kind = Operand::Boolean;
        o.boolean = t.kind == Tok::True;
        break;
      default:  // Tok::Null; callers check startsOperand first
        o.kind = Operand::Null;
        break;
    }
    return o;
  }

  std::vector<Token> tokens_;
  size_t pos_ = 0;
  int depth_ = 0;
  QStringList names_;
};

// ---------------------------------------------------------------------------------------------
// Evaluation

enum class Domain { Number, Text, Boolean, Date, Blob };

Domain fieldDomain(FieldType t) {
  switch (t) {
    case FieldType::AutoInc:
    case FieldType::Integer:
    case FieldType::Float:
    case FieldType::Currency: return Domain::Number;
    case FieldType::Boolean: return Domain::Boolean;
    case FieldType::Date:
    case FieldType::DateTime: return Domain::Date;
    case FieldType::String:
    case FieldType::Memo: return Domain::Text;
    case FieldType::Blob: return Domain::Blob;
  }
  return Domain::Blob;
}

struct Number {
  bool isInteger = false;
  qint64 integer = 0;
  double real = 0;
  double asReal() const { return isInteger ? double(integer) : real; }
};

struct Stamp {  // a date and time as written, without time zone
  qint64 day = 0;
  int msecs = 0;
  // The defaulted <=> orders by day first and then by milliseconds into the day.
  auto operator<=>(const Stamp&) const = default;
};

std::optional<Number> textToNumber(const QString& text) {
  const QString s = text.trimmed();
  bool ok = false;
  Number n;
  // A whole number stays an exact integer; "12.0" falls to the double reading, and "inf" or "nan"
  // are refused.
  n.integer = s.toLongLong(&ok);
  if (ok) {
    n.isInteger = true;
    return n;
  }
  n.real = s.toDouble(&ok);
  if (!ok || !std::isfinite(n.real)) return std::nullopt;
  return n;
}

std::optional<bool> textToBool(const QString& text) {
  const QString s = text.trimmed();
  // Only true, false, 1 and 0 are read, a narrower set than equalsCondition accepts.
  if (s.compare(u"true", Qt::CaseInsensitive) == 0 || s == u"1") return true;
  if (s.compare(u"false", Qt::CaseInsensitive) == 0 || s == u"0") return false;
  return std::nullopt;
}

std::optional<Stamp> makeStamp(int y, int mo, int d, int h, int mi, int sec, int ms) {
  const QDate date(y, mo, d);
  // Impossible values such as 2/30/2024 or an hour of 25 give no stamp rather than a rolled-over
  // one.
  if (!date.isValid() || !QTime::isValid(h, mi, sec, ms)) return std::nullopt;
  // Julian days make dates comparable across months and years by simple subtraction.
  return Stamp{date.toJulianDay(), QTime(h, mi, sec, ms).msecsSinceStartOfDay()};
}

// '2024-05-01', '2024-05-01 13:45[:10[.250]]' (or with 'T'), '5/1/2024', '5/1/2024 1:45[:10] PM'.
std::optional<Stamp> textToStamp(const QString& text) {
  static const QRegularExpression iso(
      QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})"
                     "(?:[ T](\\d{1,2}):(\\d{2})(?::(\\d{2})(?:\\.(\\d{1,3}))?)?)?$"));
  static const QRegularExpression us(
      QStringLiteral("^(\\d{1,2})/(\\d{1,2})/(\\d{4})(?:\\s+(\\d{1,2}):(\\d{2})(?::(\\d{2}))?"
                     "\\s*(AM|PM)?)?$"),
      QRegularExpression::CaseInsensitiveOption);
  const QString s = text.trimmed();
  auto num = [](const QRegularExpressionMatch& m, int i) { return m.captured(i).toInt(); };
  QRegularExpressionMatch m = iso.match(s);
  if (m.hasMatch()) {
    // Milliseconds are padded on the right: ".25" means 250 ms, not 25.
    const QString ms = m.captured(7).leftJustified(3, u'0');
    return makeStamp(num(m, 1), num(m, 2), num(m, 3), num(m, 4), num(m, 5), num(m, 6),
                     m.captured(7).isEmpty() ? 0 : ms.toInt());
  }
  m = us.match(s);
  if (m.hasMatch()) {
    int hour = num(m, 4);
    const QString half = m.captured(7).toUpper();
    if (!half.isEmpty()) {
      if (hour < 1 || hour > 12) return std::nullopt;
      // 12 AM gives hour 0, 12 PM stays 12 and 1 PM gives 13; an hour of 0 or 13 written with AM
      // or PM is refused above.
      hour = hour % 12 + (half == u"PM" ? 12 : 0);
    }
    // Month comes first, then day: "5/1/2024" is May 1.
    return makeStamp(num(m, 3), num(m, 1), num(m, 2), hour, num(m, 5), num(m, 6), 0);
  }
  return std::nullopt;
}

bool isIntegralMeta(const QVariant& v) {
  switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    // Bool counts as integral, so a Boolean value compared as a number reads as 0 or 1.
    case QMetaType::Bool: return true;
    default: return false;
  }
}

bool isStringMeta(const QVariant& v) {
  const int id = v.metaType().id();
  // QByteArray and QChar values are read as text too.
  return id == QMetaType::QString || id == QMetaType::QByteArray || id == QMetaType::QChar;
}

// One side of a comparison for the current row.
struct Side {
  const Operand* operand;
  const FilterValue* field;  // set for field operands
  Domain domain;
  bool isNull() const {
    // A field side is null when its value is absent or null; a literal side only when it is the
    // literal null.
    if (field) return !field->value.isValid() || field->value.isNull();
    return operand->kind == Operand::Null;
  }
};

class Evaluator {
 public:
  Evaluator(const QStringList& names, const std::vector<FilterValue>& values,
            const FilterOptions& options)
      : names_(names), values_(values), options_(options) {}

  bool eval(const Cond& c) const {
    switch (c.kind) {
      case Cond::Or:
        for (const Cond& child : c.children)
          if (eval(child)) return true;
        return false;
      case Cond::And:
        for (const Cond& child : c.children)
          if (!eval(child)) return false;
        return true;
      case Cond::Not: return !eval(c.children.front());
      // negated flips the result, so "is not null" holds for a present value.
      case Cond::IsNull: return side(c.lhs).isNull() != c.negated;
      case Cond::Truth: return truth(c);
      case Cond::Compare: return compare(c);
    }
    return false;
  }

  // Types do not change from row to row, so a comparison the types rule out is reported on
  // every row, also where null values or a short-circuit would leave it unevaluated.
  void checkTypes(const Cond& c) const {
    // Walks the whole tree, children before the node, so the first type error in the tree is the
    // one reported.
    for (const Cond& child : c.children) checkTypes(child);
    if (c.kind == Cond::Truth) {
      const Side s = side(c.lhs);
      // A true or false literal may stand alone; only a field that is not Boolean is refused.
      if (s.field && s.domain != Domain::Boolean) {
        fail(c.pos, QStringLiteral("%1 is not Boolean and cannot stand alone as a condition; "
                                   "compare it with a value")
                        .arg(describe(s)));
      }
    } else if (c.kind == Cond::Compare && c.lhs.kind != Operand::Null &&
               c.rhs.kind != Operand::Null) {
      // The result is dropped; commonDomain is called here only for the failure it may raise.
      commonDomain(c, side(c.lhs), side(c.rhs));
    }
  }

 private:
  Side side(const Operand& o) const {
    if (o.kind == Operand::Field) {
      const FilterValue& v = values_[size_t(o.field)];
      return {&o, &v, fieldDomain(v.type)};
    }
    // Text and the null literal get the Text domain; null sides never reach commonDomain.
    Domain d = Domain::Text;
    if (o.kind == Operand::Integer || o.kind == Operand::Real) d = Domain::Number;
    if (o.kind == Operand::Boolean) d = Domain::Boolean;
    return {&o, nullptr, d};
  }

  QString describe(const Side& s) const {
    // The message gives the type name and the field name as the filter text wrote it.
    if (s.field)
      return QStringLiteral("the %1 field '%2'")
          .arg(fieldTypeName(s.field->type), names_[s.operand->field]);
    return s.operand->raw;
  }

  Domain commonDomain(const Cond& c, const Side& l, const Side& r) const {
    if (l.domain == Domain::Blob || r.domain == Domain::Blob) {
      fail(c.pos, QStringLiteral("%1 can only be tested for null")
                      .arg(describe(l.domain == Domain::Blob ? l : r)));
    }
    if (c.op == Op::Contains) {
      // Picks the side that is not text, if either is; when both are text the test passes.
      const Side& other = l.domain != Domain::Text ? l : r;
      if (other.domain != Domain::Text)
        fail(c.pos, QStringLiteral("'contains' compares text only, and %1 is not text")
                        .arg(describe(other)));
    }
    if (l.domain == r.domain) return l.domain;
    // Text converts to the other side's type: ResID = '12', LMUOk = 'True'.
    if (l.domain == Domain::Text) return r.domain;
    // The text side is then read in the other side's domain on each row, and a text that does not
    // read there makes the comparison false.
    if (r.domain == Domain::Text) return l.domain;
    // A number against a Boolean compares as Booleans, where only the numbers 0 and 1 count (see
    // toBool).
    if ((l.domain == Domain::Number && r.domain == Domain::Boolean) ||
        (l.domain == Domain::Boolean && r.domain == Domain::Number)) {
      return Domain::Boolean;
    }
    // Any other pair, such as a date against a number, is refused.
    fail(c.pos, QStringLiteral("cannot compare %1 with %2").arg(describe(l), describe(r)));
  }

  bool truth(const Cond& c) const {
    const Side s = side(c.lhs);
    // A literal true or false stands for itself.
    if (!s.field) return c.lhs.boolean;
    // A null Boolean field is false, and so is one whose value does not read as a Boolean.
    if (s.isNull()) return false;
    const std::optional<bool> b = toBool(s);
    return b && *b;
  }

  bool compare(const Cond& c) const {
    const Side l = side(c.lhs);
    const Side r = side(c.rhs);
    if (c.lhs.kind == Operand::Null || c.rhs.kind == Operand::Null) {
      // "x = null" holds when x is null, "null = null" always holds, and "x <> null" holds when x
      // has a value.
      const bool bothNull = l.isNull() && r.isNull();
      return c.op == Op::Eq ? bothNull : !bothNull;
    }
    const Domain d = commonDomain(c, l, r);
    // With a null field every operator gives false, <> included, so "x <> 5" never matches rows
    // where x is null.
    if (l.isNull() || r.isNull()) return false;

    std::optional<int> order;
    switch (d) {
      case Domain::Number: {
        const auto a = toNumber(l), b = toNumber(r);
        if (a && b) order = compareNumbers(*a, *b);
        break;
      }
      case Domain::Boolean: {
        const auto a = toBool(l), b = toBool(r);
        if (a && b) order = int(*a) - int(*b);
        break;
      }
      case Domain::Date: {
        const auto a = toStamp(l), b = toStamp(r);
        if (a && b) order = *a < *b ? -1 : *a == *b ? 0 : 1;
        break;
      }
      case Domain::Text: return compareText(c.op, l, r);
      case Domain::Blob: break;
    }
    // A side that cannot be read in the common domain leaves no order, and the condition is then
    // false whatever the operator: "[Qty] <> 'abc'" is false on every row.
    return order && apply(c.op, *order);
  }

  static bool apply(Op op, int order) {
    switch (op) {
      case Op::Eq: return order == 0;
      case Op::Ne: return order != 0;
      case Op::Lt: return order < 0;
      case Op::Gt: return order > 0;
      case Op::Le: return order <= 0;
      case Op::Ge: return order >= 0;
      case Op::Contains: break;  // text only, see compareText
    }
    return false;
  }

  static std::optional<int> compareNumbers(const Number& a, const Number& b) {
    // Two integers compare exactly, even beyond 2^53, where doubles would round them together.
    if (a.isInteger && b.isInteger) return a.integer < b.integer ? -1 : a.integer > b.integer;
    const double x = a.asReal(), y = b.asReal();
    if (std::isnan(x) || std::isnan(y)) return std::nullopt;
    return x < y ? -1 : x > y;
  }

  bool compareText(Op op, const Side& l, const Side& r) const {
    const QString a = toText(l), b = toText(r);
    const Qt::CaseSensitivity cs =
        options_.caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    // An empty literal is contained in every value, so "x contains ''" holds for each non-null x.
    if (op == Op::Contains) return a.contains(b, cs);
    if (!options_.noPartialCompare && (op == Op::Eq || op == Op::Ne)) {
      // A literal ending in '*' matches the values that start with the rest of it.
      const Side* value = nullptr;
      QString pattern;
      // The literal on the right is tried first. A field value ending in '*' is never taken as a
      // pattern, because only Text operands count.
      if (r.operand->kind == Operand::Text && b.endsWith(u'*')) {
        value = &l;
        pattern = b;
      } else if (l.operand->kind == Operand::Text && a.endsWith(u'*')) {
        value = &r;
        pattern = a;
      }
      if (value) {
        pattern.chop(1);
        // "[Name] = 'Sm*'" holds for "Smith" and "Smart", and the case option applies to the
        // prefix too.
        const bool starts = (value == &l ? a : b).startsWith(pattern, cs);
        return op == Op::Eq ? starts : !starts;
      }
    }
    // QString::compare orders by UTF-16 code units, not by locale, so "Z" sorts before "a" unless
    // the case option folds them.
    return apply(op, QString::compare(a, b, cs));
  }

  static QString toText(const Side& s) {
    // A field value is turned into text by QVariant's own conversion.
    return s.field ? s.field->value.toString() : s.operand->text;
  }

  static std::optional<Number> toNumber(const Side& s) {
    if (!s.field) {
      switch (s.operand->kind) {
        case Operand::Integer: return Number{true, s.operand->integer, 0};
        case Operand::Real: return Number{false, 0, s.operand->real};
        case Operand::Text: return textToNumber(s.operand->text);
        default: return std::nullopt;
      }
    }
    const QVariant& v = s.field->value;
    // Integral field values, Bool included, stay exact integers.
    if (isIntegralMeta(v)) return Number{true, v.toLongLong(), 0};
    if (isStringMeta(v)) return textToNumber(v.toString());
    bool ok = false;
    const double d = v.toDouble(&ok);
    // A value that QVariant cannot turn into a double gives no number, and the comparison is then
    // false.
    if (!ok) return std::nullopt;
    return Number{false, 0, d};
  }

  static std::optional<bool> toBool(const Side& s) {
    if (!s.field) {
      switch (s.operand->kind) {
        case Operand::Boolean: return s.operand->boolean;
        case Operand::Integer:
          // Only 1 and 0 read as Booleans; 2 gives none, so "[Flag] = 2" is false on every row.
          if (s.operand->integer == 0 || s.operand->integer == 1) return s.operand->integer == 1;
          return std::nullopt;
        case Operand::Real:
          if (s.operand->real == 0 || s.operand->real == 1) return s.operand->real == 1;
          return std::nullopt;
        case Operand::Text: return textToBool(s.operand->text);
        default: return std::nullopt;
      }
    }
    const QVariant& v = s.field->value;
    if (s.domain == Domain::Number) {  // a numeric field against a Boolean: 1 and 0 only
      const std::optional<Number> n = toNumber(s);
      // A numeric field against a Boolean: 1 is true and 0 is false, while any other value, 0.5 or
      // 2, gives no Boolean and the row does not match.
      if (!n || (n->asReal() != 0 && n->asReal() != 1)) return std::nullopt;
      return n->asReal() == 1;
    }
    if (v.metaType().id() == QMetaType::Bool) return v.toBool();
    if (isStringMeta(v)) return textToBool(v.toString());
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok) return std::nullopt;
    // Other values read as true when nonzero.
    return d != 0;
  }

  static std::optional<Stamp> toStamp(const Side& s) {
    // The literal side of a date comparison can only be text, since commonDomain lets nothing else
    // meet a date, and textToStamp parses it.
    if (!s.field) return textToStamp(s.operand->text);
    const QVariant& v = s.field->value;
    std::optional<Stamp> st;
    switch (v.metaType().id()) {
      case QMetaType::QDate: st = Stamp{v.toDate().toJulianDay(), 0}; break;
      case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        st = Stamp{dt.date().toJulianDay(), dt.time().msecsSinceStartOfDay()};
        break;
      }
      default:
        if (isStringMeta(v)) st = textToStamp(v.toString());
        break;
    }
    // Only a Date field's own side drops its time. A literal keeps its time, so a Date field never
    // equals '2024-05-01 13:00'.
    if (st && s.field->type == FieldType::Date) st->msecs = 0;
    return st;
  }

  // References to the caller's data, so an Evaluator must not outlive the call to matches() that
  // makes it.
  const QStringList& names_;
  const std::vector<FilterValue>& values_;
  const FilterOptions& options_;
};

// A field name in brackets, which takes any name but one holding ']'.
QString fieldOperand(QString name) {
  name.remove(u']');
  return u'[' + name + u']';
}

}  // namespace

FilterExpression::FilterExpression() = default;

FilterExpression FilterExpression::parse(const QString& text) {
  FilterExpression e;
  // A blank text gives an empty expression, which matches every row.
  if (text.trimmed().isEmpty()) return e;
  // The parsed node is const and shared, so copies of a FilterExpression share one tree.
  e.root_ = std::make_shared<const FilterNode>(Parser(text).parse());
  return e;
}

QString FilterExpression::equalsCondition(const QString& fieldName, FieldType type,
                                          const QString& typed, TextMatch match) {
  const QString value = typed.trimmed();
  // Declared to return QString so that each branch can write "return refuse(...)"; it always
  // throws.
  const auto refuse = [&](const char* kind, const char* kinds) -> QString {
    throw FilterError(QStringLiteral("\"%1\" is not %2: the field %3 holds %4 only.")
                          .arg(value, QLatin1String(kind), fieldName, QLatin1String(kinds))
                          .toStdString());
  };
  QString literal;
  switch (fieldDomain(type)) {
    case Domain::Number: {
      const std::optional<Number> n = textToNumber(value);
      if (!n) return refuse("a number", "numbers");
      const bool whole = type == FieldType::Integer || type == FieldType::AutoInc;
      // A whole-number text is written as read, so "42" gives "42". A real for an Integer field
      // must be whole: "12.0" gives "12" and "12.5" is refused. For a Float field, "1e3" gives
      // "1000".
      if (n->isInteger)
        literal = QString::number(n->integer);
      else if (whole && n->real != std::trunc(n->real))
        return refuse("a whole number", "whole numbers");
      else  // written out in full: the filter language has no exponents
        literal = QString::number(n->real, 'f', whole ? 0 : QLocale::FloatingPointShortest);
      break;
    }
    case Domain::Boolean: {
      const QString b = value.toLower();
      // Accepts more words than the filter language reads and writes each as the keyword true or
      // false.
      if (b == u"true" || b == u"yes" || b == u"y" || b == u"t" || b == u"1")
        literal = QStringLiteral("true");
      else if (b == u"false" || b == u"no" || b == u"n" || b == u"f" || b == u"0")
        literal = QStringLiteral("false");
      else
        return refuse("yes or no", "yes or no");
      break;
    }
    case Domain::Date:
      // The typed date is checked with the same reader the evaluator uses, then kept in quotes as
      // it was written.
      if (!textToStamp(value)) return refuse("a date", "dates");
      literal = quoted(value);
      break;
    case Domain::Text:
      // AnyPart searches anywhere in the value with contains. Otherwise the '*' added below makes
      // the value match as a prefix, unless FilterOptions::noPartialCompare is set at evaluation.
      if (match == TextMatch::AnyPart)
        return fieldOperand(fieldName) + QStringLiteral(" contains ") + quoted(value);
      literal = quoted(value + u'*');
      break;
    case Domain::Blob:
      throw FilterError(QStringLiteral("The field %1 cannot be searched for a value.")
                            .arg(fieldName)
                            .toStdString());
  }
  return fieldOperand(fieldName) + QStringLiteral(" = ") + literal;
}

bool FilterExpression::isEmpty() const { return !root_; }

QStringList FilterExpression::fieldNames() const {
  return root_ ? root_->fieldNames : QStringList();
}

bool FilterExpression::matches(const std::function<FilterValue(const QString&)>& fieldValue,
                               const FilterOptions& options) const {
  // An empty expression matches every row without calling fieldValue.
  if (!root_) return true;
  // Every referenced field is resolved, also those a short-circuit would skip, so an unknown
  // field name is reported on the first row whatever the data.
  std::vector<FilterValue> values;
  values.reserve(size_t(root_->fieldNames.size()));
  // fieldValue is called once per distinct name on each call, in order of first mention.
  for (const QString& name : root_->fieldNames) values.push_back(fieldValue(name));
  const Evaluator evaluator(root_->fieldNames, values, options);
  // Type errors are raised here as FilterError before evaluation, rather than being returned as a
  // non-match.
  evaluator.checkTypes(root_->root);
  return evaluator.eval(root_->root);
}

}  // namespace quarnel
