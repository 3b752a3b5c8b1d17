#include "reportkit/ReportTemplate.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace quarnel {

namespace {

// Templates are small; a larger file is not one.
constexpr qint64 kMaxTemplateSize = 4 * 1024 * 1024;

// Bounds of the numbers a template may give.
constexpr double kMaxPosition = 60;  // inches
constexpr double kMaxMargin = 20;
constexpr double kMaxFontSize = 144;
constexpr double kMaxPen = 1;
constexpr double kMaxRadius = 10;

// quoted keeps a quoted "at" or "end" from being read as a keyword, and marks which tokens
// string() accepts and word() refuses.
struct Token {
  QString text;
  bool quoted = false;
};

using Kind = TemplateBand::Kind;
using ElementKind = TemplateElement::Kind;

// The names are lower case because bandStatement matches them against the lower-cased band word;
// bandKindName looks them up the other way.
const std::pair<const char*, Kind> kBandKinds[] = {
    {"title", Kind::Title},
    {"pageheader", Kind::PageHeader},
    {"pagefooter", Kind::PageFooter},
    {"groupheader", Kind::GroupHeader},
    {"groupfooter", Kind::GroupFooter},
    {"detail", Kind::Detail},
    {"subheader", Kind::SubHeader},
    {"subdetail", Kind::SubDetail},
    {"subfooter", Kind::SubFooter},
    {"summary", Kind::Summary},
};

// Its members carry state from line to line and band to band, so each template is read by a Reader
// of its own.
class Reader {
 public:
  Reader(const QString& file) : file_(file) {}

  ReportTemplate read(const QByteArray& bytes);

 private:
  // fail reports at the line being read; failAt reports at a given line, for a band opened earlier
  // or for checks made after the last line.
  [[noreturn]] void fail(const QString& message) const {
    throw TemplateError(file_, line_, message);
  }
  [[noreturn]] void failAt(int line, const QString& message) const {
    throw TemplateError(file_, line, message);
  }

  std::vector<Token> tokenize(const QString& line) const;

  // Token access within the current line.
  bool more() const { return pos_ < tokens_.size(); }
  // Only valid when more() is true.
  const Token& peek() const { return tokens_[pos_]; }
  bool peekWord(const char* word) const {
    return more() && !peek().quoted &&
           peek().text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
  }
  QString word(const char* what);
  QString string(const char* what);
  double number(const char* what, double low, double high);
  void noMore() const;

  void statement(ReportTemplate& t);
  void bandStatement();
  void element();
  // "at X Y" and "width W" of texts and boxes; false for any other option.
  bool placeOption(const QString& option, TemplateElement& e, bool* hasAt, bool* hasWidth);
  void textOptions(TemplateElement& e);
  QString placeholderCheck(const QString& text) const;
  void validate(ReportTemplate& t) const;
  // A template whose bands cannot be laid out on its page is refused: nothing it prints would
  // be readable (cut at the paper's edge, run past the footer, printed on top of each other).
  void checkFit(const ReportTemplate& t) const;

  QString file_;
  // Counts from 1; set back to 0 once all lines are read.
  int line_ = 0;
  std::vector<Token> tokens_;
  // Index of the next token; each statement handler resets it to 1 to skip the keyword.
  size_t pos_ = 0;
  std::optional<TemplateBand> band_;  // the band being read
  std::vector<TemplateBand> bands_;
  QSet<QString> seen_;  // statements that may appear once
  // Each is 0 when its statement is missing; checkFit points margin errors at whichever one is
  // set.
  int pageLine_ = 0, marginsLine_ = 0;
  // Where an error about the whole template is reported, such as a template with no band.
  int lastLine_ = 0;  // of the last statement
};

// Splits on white space and stops at a # outside quotes. For example, text "say \"hi\" # not a
// comment" at 1 2 yields text, the quoted text say "hi" # not a comment, then at, 1 and 2.
std::vector<Token> Reader::tokenize(const QString& line) const {
  std::vector<Token> out;
  const qsizetype n = line.size();
  qsizetype i = 0;
  while (i < n) {
    const QChar c = line[i];
    if (c.isSpace()) {
      ++i;
      continue;
    }
    if (c == u'#') break;  // the rest of the line is a comment
    Token t;
    if (c == u'"') {
      t.quoted = true;
      ++i;
      bool closed = false;
      while (i < n) {
        const QChar d = line[i++];
        if (d == u'"') {
          closed = true;
          break;
        }
        // A backslash escapes only a quote or another backslash, so "C:\dir" keeps its backslash.
        if (d == u'\\' && i < n && (line[i] == u'"' || line[i] == u'\\')) {
          t.text += line[i++];
          continue;
        }
        t.text += d;
      }
      if (!closed) fail(QStringLiteral("a text in quotes is not closed"));
    } else {
      while (i < n && !line[i].isSpace() && line[i] != u'"') t.text += line[i++];
    }
    out.push_back(t);
  }
  return out;
}

QString Reader::word(const char* what) {
  if (!more() || peek().quoted) fail(QStringLiteral("%1 expected").arg(QLatin1String(what)));
  return tokens_[pos_++].text;
}

QString Reader::string(const char* what) {
  if (!more() || !peek().quoted)
    fail(QStringLiteral("%1 in double quotes expected").arg(QLatin1String(what)));
  return tokens_[pos_++].text;
}

double Reader::number(const char* what, double low, double high) {
  if (!more() || peek().quoted) fail(QStringLiteral("%1 expected").arg(QLatin1String(what)));
  const QString text = tokens_[pos_++].text;
  bool ok = false;
  // The C locale makes "1.5" the only form whatever the user's locale, so "1,5" is refused.
  const double v = QLocale::c().toDouble(text, &ok);
  // Infinity and NaN are refused as well.
  if (!ok || !std::isfinite(v))
    fail(QStringLiteral("%1 expected, not \"%2\"").arg(QLatin1String(what), text));
  // The bounds are inclusive, so a margin of 20 is accepted and 20.01 is refused.
  if (v < low || v > high)
    fail(QStringLiteral("%1 %2 is outside %3 to %4")
             .arg(QLatin1String(what), text)
             .arg(low)
             .arg(high));
  return v;
}

void Reader::noMore() const {
  if (more()) fail(QStringLiteral("unexpected \"%1\"").arg(peek().text));
}

// A letter or underscore, then letters, digits or underscores: "_x1" passes, while "2nd" and "a-b"
// fail.
bool isName(const QString& s) {
  if (s.isEmpty() || !(s[0].isLetter() || s[0] == u'_')) return false;
  for (const QChar c : s)
    if (!(c.isLetterOrNumber() || c == u'_')) return false;
  return true;
}

// Splits "Pipe.Field" or "Field".
bool splitFieldName(const QString& s, QString* pipeline, QString* field) {
  // Only the first dot splits, so "a.b.c" gives field "b.c", which fails isName.
  const qsizetype dot = s.indexOf(u'.');
  if (dot < 0) {
    // An empty pipeline is filled in later by validate from the band's own pipeline.
    pipeline->clear();
    *field = s;
    return isName(s);
  }
  *pipeline = s.left(dot);
  *field = s.mid(dot + 1);
  return isName(*pipeline) && isName(*field);
}

ReportTemplate Reader::read(const QByteArray& bytes) {
  ReportTemplate t;
  t.fileName = file_;
  // Checked here as well because parse can be called directly with bytes.
  if (bytes.size() > kMaxTemplateSize)
    failAt(0, QStringLiteral("the file is too large for a report template"));
  const QString text = QString::fromUtf8(bytes);
  const QStringList lines = text.split(u'\n');
  for (qsizetype i = 0; i < lines.size(); ++i) {
    line_ = int(i + 1);
    QString l = lines[i];
    // Lets files with CRLF line endings read the same as LF.
    if (l.endsWith(u'\r')) l.chop(1);
    tokens_ = tokenize(l);
    pos_ = 0;
    // Blank and comment-only lines are skipped, and they do not move lastLine_.
    if (tokens_.empty()) continue;
    lastLine_ = line_;
    if (tokens_[0].quoted)
      fail(QStringLiteral("a line begins with a keyword, not a text in quotes"));
    statement(t);
  }
  // A band still open at the end is reported at its own band line.
  if (band_) failAt(band_->line, QStringLiteral("the band has no \"end\""));
  lastLine_ = std::max(1, lastLine_);
  t.bands = std::move(bands_);
  // From here on, every error carries a line given explicitly.
  line_ = 0;
  validate(t);
  checkFit(t);
  return t;
}

void Reader::statement(ReportTemplate& t) {
  // Keywords are matched in any case.
  const QString keyword = tokens_[0].text.toLower();
  if (keyword == u"band") {
    if (band_)
      fail(QStringLiteral("a band begins before the band of line %1 ends").arg(band_->line));
    bandStatement();
    return;
  }
  if (keyword == u"end") {
    if (!band_) fail(QStringLiteral("\"end\" without a band"));
    // "end" must stand alone on its line.
    pos_ = 1;
    noMore();
    bands_.push_back(std::move(*band_));
    band_.reset();
    return;
  }
  // Inside a band every other line is an element, so a page-wide keyword there gets element()'s
  // unknown element error.
  if (band_) {
    element();
    return;
  }
  static const QStringList once = {QStringLiteral("report"),  QStringLiteral("page"),
                                   QStringLiteral("margins"), QStringLiteral("font"),
                                   QStringLiteral("device"),  QStringLiteral("data")};
  if (!once.contains(keyword)) {
    static const QStringList elements = {QStringLiteral("text"),  QStringLiteral("label"),
                                         QStringLiteral("field"), QStringLiteral("sum"),
                                         QStringLiteral("count"), QStringLiteral("line"),
                                         QStringLiteral("box")};
    if (elements.contains(keyword))
      fail(QStringLiteral("\"%1\" belongs inside a band").arg(tokens_[0].text));
    fail(QStringLiteral("unknown keyword \"%1\"").arg(tokens_[0].text));
  }
  // seen_ holds lower-cased keywords, so "Page" followed by "page" counts as given twice.
  if (seen_.contains(keyword)) fail(QStringLiteral("\"%1\" is given twice").arg(keyword));
  seen_.insert(keyword);
  pos_ = 1;
  if (keyword == u"report") {
    t.title = string("the report's title");
  } else if (keyword == u"page") {
    pageLine_ = line_;
    const QString size = word("a paper size (letter, legal, a4)").toLower();
    if (size == u"letter")
      t.pageSize = QPageSize(QPageSize::Letter);
    else if (size == u"legal")
      t.pageSize = QPageSize(QPageSize::Legal);
    else if (size == u"a4")
      t.pageSize = QPageSize(QPageSize::A4);
    else
      fail(QStringLiteral("unknown paper size \"%1\" (letter, legal, a4)").arg(size));
    // The orientation is optional; without it the template's default orientation stays.
    if (more()) {
      const QString o = word("portrait or landscape").toLower();
      if (o == u"portrait")
        t.orientation = QPageLayout::Portrait;
      else if (o == u"landscape")
        t.orientation = QPageLayout::Landscape;
      else
        fail(QStringLiteral("portrait or landscape expected, not \"%1\"").arg(o));
    }
  } else if (keyword == u"margins") {
    marginsLine_ = line_;
    // All four margins are required, in the order left, top, right, bottom.
    t.marginLeft = number("the left margin", 0, kMaxMargin);
    t.marginTop = number("the top margin", 0, kMaxMargin);
    t.marginRight = number("the right margin", 0, kMaxMargin);
    t.marginBottom = number("the bottom margin", 0, kMaxMargin);
  } else if (keyword == u"font") {
    t.font.family = string("the font's name");
    if (t.font.family.trimmed().isEmpty()) fail(QStringLiteral("the font has no name"));
    t.font.pointSize = number("the font size", 1, kMaxFontSize);
  } else if (keyword == u"device") {
    const QString d = word("screen or printer").toLower();
    if (d == u"screen")
      t.device = ReportTemplate::Device::Screen;
    else if (d == u"printer")
      t.device = ReportTemplate::Device::Printer;
    else
      fail(QStringLiteral("screen or printer expected, not \"%1\"").arg(d));
  } else if (keyword == u"data") {
    t.pipelinesLine = line_;
    if (!more()) fail(QStringLiteral("the names of the data pipelines expected"));
    while (more()) {
      const QString name = word("a pipeline name");
      if (!isName(name)) fail(QStringLiteral("\"%1\" is not a pipeline name").arg(name));
      // Names differing only in case, such as Orders and orders, count as duplicates.
      if (t.pipelines.contains(name, Qt::CaseInsensitive))
        fail(QStringLiteral("pipeline \"%1\" is named twice").arg(name));
      t.pipelines << name;
    }
  }
  noMore();
}

void Reader::bandStatement() {
  pos_ = 1;
  TemplateBand b;
  b.line = line_;
  const QString kind = word("the kind of band").toLower();
  bool known = false;
  for (const auto& [name, k] : kBandKinds)
    if (kind == QLatin1String(name)) {
      b.kind = k;
      known = true;
    }
  if (!known) fail(QStringLiteral("unknown kind of band \"%1\"").arg(kind));
  // Only detail and sub-detail bands name their pipeline directly.
  if (b.kind == Kind::Detail || b.kind == Kind::SubDetail) {
    b.pipeline = word("the band's pipeline");
    static const QStringList options = {QStringLiteral("height"), QStringLiteral("newpage"),
                                        QStringLiteral("link")};
    // Catches a missing pipeline: "band detail height 1" would otherwise take height as the
    // pipeline and then fail on "1".
    if (options.contains(b.pipeline, Qt::CaseInsensitive))
      fail(QStringLiteral("the band's pipeline expected, not \"%1\"").arg(b.pipeline));
    if (!isName(b.pipeline)) fail(QStringLiteral("\"%1\" is not a pipeline name").arg(b.pipeline));
  } else if (b.kind == Kind::GroupHeader || b.kind == Kind::GroupFooter) {
    const QString f = word("the field that breaks the group");
    QString pipe;
    if (!splitFieldName(f, &pipe, &b.groupField))
      fail(QStringLiteral("\"%1\" is not a field name").arg(f));
    // Empty when the field has no pipeline prefix; validate then uses the detail band's pipeline.
    b.pipeline = pipe;
  }
  bool hasHeight = false;
  while (more()) {
    const QString option = word("a band option").toLower();
    if (option == u"height") {
      b.height = number("the band's height", 0, kMaxPosition);
      hasHeight = true;
    } else if (option == u"newpage") {
      if (b.kind == Kind::Title || b.kind == Kind::PageHeader || b.kind == Kind::PageFooter)
        fail(QStringLiteral("a title, page header or footer cannot begin a new page"));
      b.newPage = true;
    } else if (option == u"link" && b.kind == Kind::SubDetail) {
      const QString pair = word("a link: sub-detail field=detail field");
      const qsizetype eq = pair.indexOf(u'=');
      // For example, "OrderId=Id" links sub-detail field OrderId to detail field Id; several links
      // may be given.
      const QString sub = pair.left(eq), master = pair.mid(eq + 1);
      if (eq < 0 || !isName(sub) || !isName(master))
        fail(QStringLiteral("a link is written sub-detail field=detail field, not \"%1\"")
                 .arg(pair));
      b.links.emplace_back(sub, master);
    } else {
      fail(QStringLiteral("unknown band option \"%1\"").arg(option));
    }
  }
  // The band becomes the open band only after all its checks pass.
  if (!hasHeight) fail(QStringLiteral("the band needs a height"));
  band_ = std::move(b);
}

QString Reader::placeholderCheck(const QString& text) const {
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    // Doubled braces are skipped in pairs: "{{x}}" passes and stays as written.
    if ((c == u'{' || c == u'}') && i + 1 < text.size() && text[i + 1] == c) {
      ++i;
      continue;
    }
    if (c == u'}') fail(QStringLiteral("a \"}\" in a text is written \"}}\""));
    if (c != u'{') continue;
    // The name runs to the next "}", so "{a{b}" yields the name "a{b" and is refused.
    const qsizetype close = text.indexOf(u'}', i);
    if (close < 0) fail(QStringLiteral("a \"{\" in a text is written \"{{\""));
    const QString name = text.mid(i + 1, close - i - 1);
    static const QStringList names = {QStringLiteral("page"), QStringLiteral("pages"),
                                      QStringLiteral("date"), QStringLiteral("time"),
                                      QStringLiteral("title")};
    // The names are case-sensitive: "{page}" passes and "{Page}" fails.
    if (!names.contains(name))
      fail(QStringLiteral("unknown field {%1} in a text (page, pages, date, time, title)")
               .arg(name));
    i = close;
  }
  // Returned unchanged; doubled braces are left for whatever prints the text.
  return text;
}

// Shared by texts and boxes; returns true once it has consumed the option and its numbers.
bool Reader::placeOption(const QString& option, TemplateElement& e, bool* hasAt, bool* hasWidth) {
  if (option == u"at") {
    e.x = number("the left position", 0, kMaxPosition);
    e.y = number("the top position", 0, kMaxPosition);
    *hasAt = true;
    return true;
  }
  if (option == u"width") {
    e.width = number("the width", 0, kMaxPosition);
    *hasWidth = true;
    return true;
  }
  return false;
}

void Reader::textOptions(TemplateElement& e) {
  bool hasAt = false, hasWidth = false;
  // Options may come in any order, and a repeated one overrides the earlier one.
  while (more()) {
    const QString option = word("an option").toLower();
    if (placeOption(option, e, &hasAt, &hasWidth)) {
      continue;
    } else if (option == u"align") {
      const QString a = word("left, center or right").toLower();
      if (a == u"left")
        e.align = Align::Left;
      else if (a == u"center" || a == u"centre")
        e.align = Align::Center;
      else if (a == u"right")
        e.align = Align::Right;
      else
        fail(QStringLiteral("left, center or right expected, not \"%1\"").arg(a));
    } else if (option == u"font") {
      e.fontFamily = string("the font's name");
      if (e.fontFamily->trimmed().isEmpty()) fail(QStringLiteral("the font has no name"));
    } else if (option == u"size") {
      e.fontSize = number("the font size", 1, kMaxFontSize);
    } else if (option == u"bold") {
      e.bold = true;
    } else if (option == u"italic") {
      e.italic = true;
    } else if (option == u"underline") {
      e.underline = true;
    } else if (option == u"regular") {
      // Clears any bold, italic or underline given earlier on the line.
      e.bold = e.italic = e.underline = false;
    } else if (option == u"wrap") {
      e.wrap = true;
    } else if (option == u"when") {
      const QString f = word("the field the element is printed on");
      if (!splitFieldName(f, &e.whenPipeline, &e.whenField))
        fail(QStringLiteral("\"%1\" is not a field name").arg(f));
    } else if (option == u"format" && (e.kind == ElementKind::Field || e.kind == ElementKind::Sum ||
                                       e.kind == ElementKind::Count)) {
      e.format = string("the format");
      ReportNumberFormat f;
      // A format that parses is kept as a number format. One starting with % that does not parse
      // is refused. Any other string is allowed only for a plain field.
      if (parseReportNumberFormat(e.format, &f))
        e.numberFormat = f;
      else if (e.format.startsWith(u'%'))
        fail(QStringLiteral("\"%1\" is not a number format (%W.Pf, %W.Pn, %W.Pm)").arg(e.format));
      else if (e.kind != ElementKind::Field)
        fail(QStringLiteral("a sum or count takes a number format (%W.Pf, %W.Pn, %W.Pm)"));
    } else {
      fail(QStringLiteral("unknown option \"%1\"").arg(option));
    }
  }
  if (!hasAt) fail(QStringLiteral("the position is missing (at LEFT TOP)"));
  // A width of 0 counts as none here, so "align right" without a width is refused.
  if (e.width == 0 && e.align != Align::Left)
    fail(QStringLiteral("a text aligned center or right needs a width"));
  if (e.wrap && e.width == 0) fail(QStringLiteral("a wrapped text needs a width"));
  if (e.wrap && e.kind == ElementKind::Text && e.text.contains(QLatin1String("{pages}")))
    fail(QStringLiteral("a text with {pages} cannot wrap"));
}

void Reader::element() {
  TemplateElement e;
  e.line = line_;
  pos_ = 1;
  const QString kind = tokens_[0].text.toLower();
  if (kind == u"text") {
    e.kind = ElementKind::Text;
    e.text = placeholderCheck(string("the text"));
    textOptions(e);
  } else if (kind == u"label") {
    e.kind = ElementKind::Label;
    e.name = word("the label's name");
    if (!isName(e.name)) fail(QStringLiteral("\"%1\" is not a label name").arg(e.name));
    e.text = string("the label's text");
    textOptions(e);
  } else if (kind == u"field" || kind == u"sum") {
    e.kind = kind == u"field" ? ElementKind::Field : ElementKind::Sum;
    const QString f = word("the field's name");
    if (!splitFieldName(f, &e.pipeline, &e.field))
      fail(QStringLiteral("\"%1\" is not a field name").arg(f));
    textOptions(e);
  } else if (kind == u"count") {
    e.kind = ElementKind::Count;
    // The counted pipeline is optional: "count at 1 2" leaves it empty for validate to take from
    // the band.
    if (more() && !peekWord("at")) {
      e.pipeline = word("the pipeline counted");
      if (!isName(e.pipeline))
        fail(QStringLiteral("\"%1\" is not a pipeline name").arg(e.pipeline));
    }
    textOptions(e);
  } else if (kind == u"line") {
    e.kind = ElementKind::Line;
    if (!peekWord("from")) fail(QStringLiteral("a line is written line from X1 Y1 to X2 Y2"));
    // Skips "from"; the same is done for "to" below.
    ++pos_;
    e.x = number("the first x", 0, kMaxPosition);
    e.y = number("the first y", 0, kMaxPosition);
    if (!peekWord("to")) fail(QStringLiteral("a line is written line from X1 Y1 to X2 Y2"));
    ++pos_;
    e.x2 = number("the second x", 0, kMaxPosition);
    e.y2 = number("the second y", 0, kMaxPosition);
    while (more()) {
      const QString option = word("an option").toLower();
      if (option != u"pen") fail(QStringLiteral("unknown option \"%1\"").arg(option));
      // pen may be repeated; the last width given wins.
      e.pen = number("the pen width", 0, kMaxPen);
    }
  } else if (kind == u"box") {
    e.kind = ElementKind::Box;
    bool hasAt = false, hasWidth = false, hasHeight = false;
    while (more()) {
      const QString option = word("an option").toLower();
      if (placeOption(option, e, &hasAt, &hasWidth)) {
        continue;
      } else if (option == u"height") {
        e.height = number("the height", 0, kMaxPosition);
        hasHeight = true;
      } else if (option == u"pen") {
        e.pen = number("the pen width", 0, kMaxPen);
      } else if (option == u"round") {
        e.radius = number("the corner radius", 0, kMaxRadius);
      } else if (option == u"shade") {
        // Whole percent only: 12.7 becomes 12.
        e.shade = int(number("the shade in percent", 0, 100));
      } else if (option == u"noframe") {
        e.frame = false;
      } else {
        fail(QStringLiteral("unknown option \"%1\"").arg(option));
      }
    }
    // Position, width and height are required; pen, round, shade and noframe are optional.
    if (!hasAt || !hasWidth || !hasHeight)
      fail(QStringLiteral("a box is written box at LEFT TOP width W height H"));
  } else {
    fail(QStringLiteral("unknown element \"%1\"").arg(tokens_[0].text));
  }
  // band_ is always open here, because statement calls element only inside a band.
  band_->elements.push_back(std::move(e));
}

// Runs after all bands are read, so it can check bands against each other. It fills in the
// pipelines that elements and bands leave implicit, and makes sure every pipeline used is one
// named on the data line.
void Reader::validate(ReportTemplate& t) const {
  // One band of each kind; one header and one footer per group.
  QSet<QString> groupHeaders, groupFooters;
  for (const TemplateBand& b : t.bands) {
    if (b.kind == Kind::GroupHeader || b.kind == Kind::GroupFooter) {
      QSet<QString>& seen = b.kind == Kind::GroupHeader ? groupHeaders : groupFooters;
      const QString key = b.groupField.toLower();
      if (seen.contains(key))
        failAt(b.line, QStringLiteral("a second group band on field %1").arg(b.groupField));
      seen.insert(key);
      continue;
    }
    // A repeated band kind is reported at the later band, naming the line of the earlier one.
    for (const TemplateBand& other : t.bands)
      if (&other != &b && other.kind == b.kind && other.line < b.line)
        failAt(
            b.line,
            QStringLiteral("the template has this kind of band already (line %1)").arg(other.line));
  }
  // The loop above leaves at most one band of each of these kinds.
  const TemplateBand* detail = t.band(Kind::Detail);
  const TemplateBand* sub = t.band(Kind::SubDetail);
  auto declared = [&](const QString& pipe, int line) {
    if (!t.pipelines.contains(pipe, Qt::CaseInsensitive))
      failAt(line,
             QStringLiteral("pipeline \"%1\" is not named in the template's data line").arg(pipe));
  };
  for (TemplateBand& b : t.bands) {
    switch (b.kind) {
      case Kind::GroupHeader:
      case Kind::GroupFooter:
        if (!detail) failAt(b.line, QStringLiteral("a group band needs a detail band"));
        // A group field written without a prefix reads the detail pipeline.
        if (b.pipeline.isEmpty()) b.pipeline = detail->pipeline;
        if (b.pipeline.compare(detail->pipeline, Qt::CaseInsensitive) != 0)
          failAt(b.line, QStringLiteral("a group breaks on a field of the detail pipeline %1")
                             .arg(detail->pipeline));
        break;
      case Kind::SubHeader:
      case Kind::SubFooter:
        if (!sub)
          failAt(b.line, QStringLiteral("a sub-detail header or footer needs a subdetail band"));
        // Sub-detail headers and footers always take the sub-detail band's pipeline.
        b.pipeline = sub->pipeline;
        break;
      case Kind::SubDetail:
        if (!detail) failAt(b.line, QStringLiteral("a subdetail band needs a detail band"));
        if (b.pipeline.compare(detail->pipeline, Qt::CaseInsensitive) == 0)
          failAt(b.line, QStringLiteral("the sub-detail reads a pipeline of its own"));
        declared(b.pipeline, b.line);
        break;
      case Kind::Detail: declared(b.pipeline, b.line); break;
      default: break;
    }
    // The only band kinds in which sums and counts may appear.
    const bool sums = b.kind == Kind::Detail || b.kind == Kind::SubDetail ||
                      b.kind == Kind::GroupFooter || b.kind == Kind::SubFooter ||
                      b.kind == Kind::PageFooter || b.kind == Kind::Summary;
    // Fills an empty pipeline from the band's own. A title, page header, page footer or summary
    // band has none, so "field Name" fails there while "field Orders.Name" passes.
    const auto pipelineOf = [&](QString& pipe, int line) {
      if (pipe.isEmpty()) {
        if (b.pipeline.isEmpty())
          failAt(line, QStringLiteral("say which pipeline: this band has none of its own"));
        pipe = b.pipeline;
      }
      declared(pipe, line);
    };
    for (TemplateElement& e : b.elements) {
      if (!e.whenField.isEmpty()) pipelineOf(e.whenPipeline, e.line);
      const bool reads = e.kind == ElementKind::Field || e.kind == ElementKind::Sum ||
                         e.kind == ElementKind::Count;
      if (!reads) continue;
      pipelineOf(e.pipeline, e.line);
      // A plain field may read any declared pipeline; sums and counts are restricted further
      // below.
      if (e.kind == ElementKind::Field) continue;
      if (!sums)
        failAt(e.line,
               QStringLiteral("sums and counts belong in detail, footer and summary bands"));
      const bool ofDetail =
          detail && e.pipeline.compare(detail->pipeline, Qt::CaseInsensitive) == 0;
      const bool ofSub = sub && e.pipeline.compare(sub->pipeline, Qt::CaseInsensitive) == 0;
      if (!ofDetail && !ofSub)
        failAt(e.line,
               QStringLiteral("a sum or count runs over the detail or sub-detail pipeline"));
      // A sum over sub-detail rows is refused in the detail band and in group footers, but allowed
      // in the subdetail, subfooter, page footer and summary bands.
      if (ofSub && !ofDetail && (b.kind == Kind::Detail || b.kind == Kind::GroupFooter))
        failAt(e.line, QStringLiteral("the sub-detail rows are summed in the subdetail, subfooter, "
                                      "page footer or summary band"));
    }
  }
}

// Four significant digits, for example "8.5 in" or "7.333 in".
QString inches(double v) { return QLocale::c().toString(v, 'g', 4) + QStringLiteral(" in"); }

void Reader::checkFit(const ReportTemplate& t) const {
  if (t.bands.empty()) failAt(lastLine_, QStringLiteral("the template has no band"));
  constexpr double slack = 1e-6;
  // Letter portrait with 0.5 in margins gives 7.5 by 10 in between the margins; landscape swaps
  // the paper's sides first.
  const QSizeF paper = t.pageSize.size(QPageSize::Inch);
  const bool landscape = t.orientation == QPageLayout::Landscape;
  const double pageWidth = landscape ? paper.height() : paper.width();
  const double pageHeight = landscape ? paper.width() : paper.height();
  const double width = pageWidth - t.marginLeft - t.marginRight;
  const double height = pageHeight - t.marginTop - t.marginBottom;
  // Reported at the margins line, or at the page line when no margins were given.
  if (width <= slack || height <= slack)
    failAt(marginsLine_ ? marginsLine_ : pageLine_,
           QStringLiteral("the margins leave no room on the %1 by %2 page")
               .arg(inches(pageWidth), inches(pageHeight)));

  const TemplateBand* header = t.band(Kind::PageHeader);
  const TemplateBand* footer = t.band(Kind::PageFooter);
  // The page header and footer take room on every page, so every other band must fit beside them.
  const double pageBands = (header ? header->height : 0) + (footer ? footer->height : 0);
  for (const TemplateBand& b : t.bands) {
    // Room for the band between the page header and footer (the page bands themselves share
    // the page between them).
    const bool pageBand = b.kind == Kind::PageHeader || b.kind == Kind::PageFooter;
    // With a 1 in header and a 0.5 in footer on 10 in between the margins, a 9 in detail band
    // needs 10.5 in and is refused.
    const double needed = pageBand ? pageBands : b.height + pageBands;
    if (needed > height + slack)
      failAt(b.line, pageBand ? QStringLiteral("the page header and footer are %1 high together, "
                                               "taller than the %2 between the margins")
                                    .arg(inches(pageBands), inches(height))
                              : QStringLiteral("the band is %1 high; with the page header and "
                                               "footer it is taller than the %2 between the "
                                               "margins")
                                    .arg(inches(b.height), inches(height)));
    for (const TemplateElement& e : b.elements) {
      const bool text = e.kind != ElementKind::Line && e.kind != ElementKind::Box;
      // A band grows to hold wrapped texts; anything else in a band of no height prints on top
      // of the next band.
      if (b.height <= 0 && !(text && e.wrap))
        failAt(e.line, QStringLiteral("the band has no height to print this in"));
      // A line reaches its larger x, a text without width reaches only its start, and anything
      // else reaches x plus its width.
      const double right = e.kind == ElementKind::Line ? std::max(e.x, e.x2)
                           : text && e.width <= 0      ? e.x
                                                       : e.x + e.width;
      // With 7.5 in between the margins, a box at 7 in that is 0.6 in wide reaches 7.6 in and is
      // refused. A text without width must start before 7.5 in, since it runs on to the right from
      // its start.
      if (right > width + slack || (text && e.width <= 0 && right >= width))
        failAt(e.line, QStringLiteral("the element reaches %1 from the left margin, past the "
                                      "right margin at %2")
                           .arg(inches(right), inches(width)));
    }
  }
}

}  // namespace

TemplateError::TemplateError(const QString& file, int line, const QString& message)
    : std::runtime_error((line > 0
                              ? QStringLiteral("%1, line %2: %3").arg(file).arg(line).arg(message)
                              : QStringLiteral("%1: %2").arg(file, message))
                             .toStdString()),
      file_(file),
      line_(line),
      reason_(message) {}

// Returns the template keyword of a kind, or an empty string for a kind missing from the table.
QString bandKindName(TemplateBand::Kind kind) {
  for (const auto& [name, k] : kBandKinds)
    if (k == kind) return QString::fromLatin1(name);
  return {};
}

// The first band of the kind, or null when there is none; validate guarantees that only one
// exists.
const TemplateBand* ReportTemplate::band(TemplateBand::Kind kind) const {
  for (const TemplateBand& b : bands)
    if (b.kind == kind) return &b;
  return nullptr;
}

namespace {
// The groups in the order their bands first appear, outermost first.
QStringList groupOrder(const std::vector<TemplateBand>& bands) {
  // Header Region, header City, footer City, footer Region give Region then City; a header and
  // footer of one field count once, in any case.
  QStringList order;
  for (const TemplateBand& b : bands)
    if ((b.kind == Kind::GroupHeader || b.kind == Kind::GroupFooter) &&
        !order.contains(b.groupField, Qt::CaseInsensitive))
      order << b.groupField;
  return order;
}

// Gives one entry per group, in groupOrder's order, so the header and footer vectors index the
// same groups.
std::vector<const TemplateBand*> groupBands(const std::vector<TemplateBand>& bands, Kind kind) {
  std::vector<const TemplateBand*> out;
  for (const QString& field : groupOrder(bands)) {
    const TemplateBand* found = nullptr;
    for (const TemplateBand& b : bands)
      if (b.kind == kind && b.groupField.compare(field, Qt::CaseInsensitive) == 0) found = &b;
    out.push_back(found);  // nullptr: the group has no band of this kind
  }
  return out;
}
}  // namespace

std::vector<const TemplateBand*> ReportTemplate::groupHeaders() const {
  return groupBands(bands, Kind::GroupHeader);
}

std::vector<const TemplateBand*> ReportTemplate::groupFooters() const {
  return groupBands(bands, Kind::GroupFooter);
}

ReportTemplate ReportTemplate::load(const QString& path) {
  QFile f(path);
  // A folder is refused with its own message before any attempt to open it.
  if (QFileInfo(path).isDir())
    throw TemplateError(path, 0, QStringLiteral("a folder, not a report template"));
  if (!f.open(QIODevice::ReadOnly))
    throw TemplateError(path, 0, QStringLiteral("cannot be read: %1").arg(f.errorString()));
  // The size is checked before readAll, so an oversized file is never read into memory.
  if (f.size() > kMaxTemplateSize)
    throw TemplateError(path, 0, QStringLiteral("the file is too large for a report template"));
  return parse(f.readAll(), path);
}

ReportTemplate ReportTemplate::parse(const QByteArray& text, const QString& fileName) {
  // Each call gets a fresh Reader, so no state carries over from one template to the next.
  return Reader(fileName).read(text);
}

}  // namespace quarnel
