// The bounded reader of XML property lists, on QXmlStreamReader.
//
// Values: <dict> (<key> then a value, repeated), <array>, <string>,
// <integer> (decimal, signed 64-bit), <real>, <true/>, <false/>,
// <date> (ISO 8601, UTC, years 1 to 9999), <data> (base64). A value that does
// not parse is an error naming its line, never a zero or a default. In a
// string or key, the instruction <?char XXXX?> stands for the UTF-16 unit
// XXXX (hexadecimal), which XML cannot carry as text. A document type that
// declares entities is refused: a property list has no use for them, and
// their expansion is the way a small file builds a huge string.
#include "Plist.h"
#include "PlistReaders.h"

#include <QDateTime>
#include <QTimeZone>
#include <QXmlStreamReader>

#include <cmath>
#include <vector>

namespace ferrow::plist::detail {
namespace {

// run() pulls tokens and hands them to startElement() and endElement(). A scalar is read whole,
// closing tag included, in startElement(), while a dictionary or array opens a Frame that
// endElement() closes. Both pass the finished value to attach(), which places it in the innermost
// open container or makes it the result. An instance reads one document.
class XmlReader {
public:
    explicit XmlReader(const QByteArray& bytes) : xml_(bytes) {}

    QVariant read(QString* error)
    {
        if (!run()) {
            if (error) *error = error_;
            return {};
        }
        return result_;
    }

private:
    // A container whose closing tag has not been reached. haveKey is true between a <key> and its
    // value, and only dictionaries use key and map.
    struct Frame {
        bool isDict = false;
        QVariantList list;
        QVariantMap map;
        QString key;
        bool haveKey = false;
    };

    bool fail(const QString& message)
    {
        // The line is where the parser stands now, so fail() must be called before reading on.
        // Only the first message is kept.
        if (error_.isEmpty())
            error_ = QStringLiteral("%1 (line %2)").arg(message).arg(xml_.lineNumber());
        return false;
    }

    // Containers arrive here when they close, after their contents, and count as one value each.
    // Keys are not counted.
    bool attach(QVariant v)
    {
        if (++values_ > kMaxValues)
            return fail(QStringLiteral("property list holds too many values (more than %1)").arg(kMaxValues));
        if (stack_.empty()) {
            if (haveResult_)
                return fail(QStringLiteral("property list holds more than one top-level value"));
            result_ = std::move(v);
            haveResult_ = true;
            return true;
        }
        Frame& p = stack_.back();
        if (!p.isDict) {
            p.list.append(std::move(v));
            return true;
        }
        if (!p.haveKey)
            return fail(QStringLiteral("property list has a dictionary value without a key"));
        // The insertion cannot replace an earlier member, since startElement() refuses a repeated
        // key. Clearing haveKey makes the next value need a key of its own.
        p.map.insert(p.key, std::move(v));
        p.haveKey = false;
        return true;
    }

    // The units of one <?char?> instruction, appended to *out.
    bool charInstruction(QString* out)
    {
        // One instruction may carry several codes parted by blanks: <?char D83D DE00?> appends two
        // units, which together form one character.
        const QStringList codes = xml_.processingInstructionData().toString().split(u' ', Qt::SkipEmptyParts);
        if (codes.isEmpty())
            return fail(QStringLiteral("property list has an empty <?char?> instruction"));
        for (const QString& code : codes) {
            bool ok = false;
            // More than four digits are refused through ok, which then stays false, so the cast
            // below never cuts a value short. Zero is refused because strings may not hold a NUL.
            const uint unit = code.size() <= 4 ? code.toUInt(&ok, 16) : 0;
            if (!ok || unit == 0)
                return fail(QStringLiteral("property list has a malformed <?char?> instruction: \"%1\"")
                                .arg(code.left(40)));
            out->append(QChar(char16_t(unit)));
        }
        return true;
    }

    // The text of a <string> or <key>, with <?char?> instructions.
    bool stringText(QString* out)
    {
        out->clear();
        // Text can arrive in several pieces, split by instructions or comments, so it is collected
        // until the closing tag. Blanks are kept as they are. Instructions with another target are
        // skipped.
        for (;;) {
            switch (xml_.readNext()) {
            case QXmlStreamReader::Characters:
            case QXmlStreamReader::EntityReference:
                out->append(xml_.text());
                break;
            case QXmlStreamReader::ProcessingInstruction:
                if (xml_.processingInstructionTarget() == QLatin1String("char") && !charInstruction(out))
                    return false;
                break;
            case QXmlStreamReader::EndElement:
                if (out->contains(QChar(0)))
                    return fail(QStringLiteral("property list holds a string with a NUL character"));
                return true;
            case QXmlStreamReader::StartElement:
                return fail(QStringLiteral("property list has an element inside a string"));
            case QXmlStreamReader::Invalid:
                return fail(QStringLiteral("malformed property list: %1").arg(xml_.errorString()));
            default:
                break;
            }
        }
    }

    bool text(QString* out)
    {
        *out = xml_.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        if (xml_.hasError())
            return fail(xml_.errorString());
        if (out->contains(QChar(0)))
            return fail(QStringLiteral("property list holds a string with a NUL character"));
        return true;
    }

    bool integer(const QString& t, QVariant* out)
    {
        bool ok = false;
        const QString s = t.trimmed();
        // Hexadecimal with a 0x prefix is taken as well as decimal. It is parsed unsigned, so a
        // value from 0x8000000000000000 up turns negative in the cast and is refused by the next
        // test.
        qint64 v = s.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ? qint64(s.mid(2).toULongLong(&ok, 16))
                                                                          : s.toLongLong(&ok, 10);
        if (ok && s.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) && v < 0)
            ok = false;
        if (!ok)
            return fail(QStringLiteral("property list holds an integer that is malformed or out of range: \"%1\"")
                            .arg(s.left(40)));
        *out = QVariant(v);
        return true;
    }

    bool real(const QString& t, QVariant* out)
    {
        const QString s = t.trimmed().toLower();
        double d = 0;
        bool ok = true;
        if (s == QLatin1String("nan"))
            d = std::nan("");
        else if (s == QLatin1String("inf") || s == QLatin1String("+inf") || s == QLatin1String("infinity")
                 || s == QLatin1String("+infinity"))
            d = HUGE_VAL;
        else if (s == QLatin1String("-inf") || s == QLatin1String("-infinity"))
            d = -HUGE_VAL;
        else
            d = s.toDouble(&ok);
        if (!ok)
            return fail(QStringLiteral("property list holds a malformed real number: \"%1\"").arg(s.left(40)));
        *out = QVariant(d);
        return true;
    }

    bool date(const QString& t, QVariant* out)
    {
        const QString s = t.trimmed();
        QDateTime dt = QDateTime::fromString(s, Qt::ISODate);
        // Property-list dates are "YYYY-MM-DDTHH:MM:SSZ"; a missing zone is UTC.
        if (dt.isValid() && dt.timeSpec() == Qt::LocalTime)
            dt = QDateTime(dt.date(), dt.time(), QTimeZone::utc());
        if (!dt.isValid() || s.size() < 10)
            return fail(QStringLiteral("property list holds a malformed date: \"%1\"").arg(s.left(40)));
        if (!dateInRange(dt.toMSecsSinceEpoch()))
            return fail(QStringLiteral("property list holds a date outside the years 1 to 9999: \"%1\"").arg(s.left(40)));
        *out = QVariant(dt.toUTC());
        return true;
    }

    bool data(const QString& t, QVariant* out)
    {
        QByteArray b = t.toLatin1();
        // Base64 is commonly broken over indented lines, and the strict decoding below would stop
        // at the first blank. Any other foreign character still fails; one beyond Latin-1 has
        // become a '?' in toLatin1(), which is not in the alphabet either.
        b.replace(' ', "").replace('\n', "").replace('\r', "").replace('\t', "");
        const auto r = QByteArray::fromBase64Encoding(b, QByteArray::AbortOnBase64DecodingErrors);
        if (!r)
            return fail(QStringLiteral("property list holds malformed base64 data"));
        *out = QVariant(*r);
        return true;
    }

    bool startElement()
    {
        // A view into the parser, valid only until it reads on. Every comparison with it has to
        // come before text() or stringText() is called.
        const QStringView name = xml_.name();
        if (name == QLatin1String("plist")) {
            // Accepted once, and only before any value. The element is optional, as nothing later
            // asks for sawPlist_, so a bare <dict> at the top is read too.
            if (sawPlist_ || !stack_.empty() || haveResult_)
                return fail(QStringLiteral("property list has a misplaced <plist> element"));
            sawPlist_ = true;
            return true;
        }
        if (name == QLatin1String("dict") || name == QLatin1String("array")) {
            // Only open containers count: with kMaxDepth of them open, another is refused but a
            // scalar is still accepted.
            if (qint64(stack_.size()) >= kMaxDepth)
                return fail(QStringLiteral("property list nested too deeply (more than %1 levels)").arg(kMaxDepth));
            // attach() makes the same check, but only when the container closes. Testing here
            // reports the missing key at the opening tag, before the contents are read.
            if (!stack_.empty() && stack_.back().isDict && !stack_.back().haveKey)
                return fail(QStringLiteral("property list has a dictionary value without a key"));
            Frame f;
            f.isDict = name == QLatin1String("dict");
            stack_.push_back(std::move(f));
            return true;
        }
        QString t;
        if (name == QLatin1String("key")) {
            if (stack_.empty() || !stack_.back().isDict || stack_.back().haveKey)
                return fail(QStringLiteral("property list has a misplaced <key>"));
            if (!stringText(&t))
                return false;
            // Without this the later value would silently replace the earlier one in the map.
            if (stack_.back().map.contains(t))
                return fail(QStringLiteral("property list has the key \"%1\" twice in one dictionary").arg(t.left(80)));
            stack_.back().key = t;
            stack_.back().haveKey = true;
            return true;
        }
        QVariant v;
        if (name == QLatin1String("true") || name == QLatin1String("false")) {
            // Saved before text() moves the parser on and invalidates name.
            const bool value = name == QLatin1String("true");
            if (!text(&t))
                return false;
            // <true></true> with only blanks inside passes like <true/>.
            if (!t.trimmed().isEmpty())
                return fail(QStringLiteral("property list has text inside <%1/>: \"%2\"")
                                .arg(value ? QLatin1String("true") : QLatin1String("false"), t.trimmed().left(40)));
            v = QVariant(value);
        } else if (name == QLatin1String("string")) {
            if (!stringText(&t))
                return false;
            v = QVariant(t);
        } else if (name == QLatin1String("integer")) {
            if (!text(&t) || !integer(t, &v))
                return false;
        } else if (name == QLatin1String("real")) {
            if (!text(&t) || !real(t, &v))
                return false;
        } else if (name == QLatin1String("date")) {
            if (!text(&t) || !date(t, &v))
                return false;
        } else if (name == QLatin1String("data")) {
            if (!text(&t) || !data(t, &v))
                return false;
        } else {
            return fail(QStringLiteral("property list holds an unknown element <%1>").arg(name.left(40)));
        }
        return attach(std::move(v));
    }

    bool endElement()
    {
        // Only <plist>, <dict> and <array> get here. The parser has already matched the tag names,
        // so the top frame belongs to this element.
        const QStringView name = xml_.name();
        if (name == QLatin1String("plist"))
            return true;
        if (stack_.empty())
            return fail(QStringLiteral("malformed property list"));
        Frame f = std::move(stack_.back());
        // Popped before attach(), which must find the parent, or an empty stack for the top value,
        // at the back.
        stack_.pop_back();
        // Catches <dict><key>a</key></dict>, where the key would otherwise be dropped without
        // notice.
        if (f.isDict && f.haveKey)
            return fail(QStringLiteral("property list has a key without a value"));
        return attach(f.isDict ? QVariant(std::move(f.map)) : QVariant(std::move(f.list)));
    }

    bool documentType()
    {
        // Looks at both the parsed declarations and the raw text of the document type. A document
        // type that only names its public identifier, like the one writeXml puts out, passes.
        if (!xml_.entityDeclarations().isEmpty() || xml_.text().contains(QLatin1String("<!ENTITY")))
            return fail(QStringLiteral("property list declares entities in its document type, which property "
                                       "lists do not use; it is not read"));
        return true;
    }

    bool run()
    {
        while (!xml_.atEnd()) {
            switch (xml_.readNext()) {
            case QXmlStreamReader::StartElement:
                if (!startElement())
                    return false;
                break;
            case QXmlStreamReader::EndElement:
                if (!endElement())
                    return false;
                break;
            case QXmlStreamReader::Characters:
                // Blanks between elements are indentation. Text inside scalars never shows up
                // here, since startElement() consumes it.
                if (!xml_.isWhitespace())
                    return fail(QStringLiteral("property list holds text outside a value"));
                break;
            case QXmlStreamReader::DTD:
                if (!documentType())
                    return false;
                break;
            case QXmlStreamReader::Invalid:
                return fail(QStringLiteral("malformed property list: %1").arg(xml_.errorString()));
            default:
                break;
            }
        }
        // The loop also ends when the parser has an error, because atEnd() is true then as well.
        if (xml_.hasError())
            return fail(QStringLiteral("malformed property list: %1").arg(xml_.errorString()));
        // Well-formed XML may still hold no value, as in <plist/>.
        if (!haveResult_ || !stack_.empty())
            return fail(QStringLiteral("malformed property list"));
        return true;
    }

    QXmlStreamReader xml_;
    std::vector<Frame> stack_;
    QVariant result_;
    bool haveResult_ = false;
    bool sawPlist_ = false;
    qint64 values_ = 0;
    QString error_;
};

} // namespace

QVariant readXml(const QByteArray& bytes, QString* error)
{
    // A NUL is no XML character; name it rather than the parser's complaint.
    if (const qsizetype nul = bytes.indexOf('\0'); nul >= 0) {
        if (error)
            *error = QStringLiteral("property list holds a NUL character (line %1)").arg(bytes.left(nul).count('\n') + 1);
        return {};
    }
    return XmlReader(bytes).read(error);
}

} // namespace ferrow::plist::detail
