/*
 * Turns a QML filter map into a NotificationFilter and tests notifications against it. fromMap()
 * requires all three keys, the constructor maps the comparator text to an enum and, for the two
 * regular-expression comparators, compiles the value once, and accepts() reads the named property
 * from the notification and hands it to matches(). toMap() and operator== work from the texts kept
 * as given, so a filter gives back the same map even when its comparator is unknown.
 */
#include "notificationfilter.h"

#include "quilletnotification.h"

namespace {

const QString PropertyKey = QStringLiteral("property");
const QString ComparatorKey = QStringLiteral("comparator");
const QString ValueKey = QStringLiteral("value");

} // namespace

std::optional<NotificationFilter> NotificationFilter::fromMap(const QVariantMap &map)
{
    if (!map.contains(PropertyKey) || !map.contains(ComparatorKey) || !map.contains(ValueKey))
        return std::nullopt;
    return NotificationFilter(map.value(PropertyKey).toString(), map.value(ComparatorKey).toString(),
                              map.value(ValueKey));
}

NotificationFilter::NotificationFilter(const QString &property, const QString &comparator, const QVariant &value)
    : m_property(property)
    , m_comparatorText(comparator)
    , m_value(value)
{
    static const QHash<QString, Comparator> comparators {
        { QStringLiteral("=="), Comparator::Equal },         { QStringLiteral("!="), Comparator::NotEqual },
        { QStringLiteral(">"), Comparator::Greater },        { QStringLiteral(">="), Comparator::GreaterOrEqual },
        { QStringLiteral("<"), Comparator::Less },           { QStringLiteral("<="), Comparator::LessOrEqual },
        { QStringLiteral("match"), Comparator::Match },      { QStringLiteral("!match"), Comparator::NoMatch },
    };
    // Kept apart from m_comparatorText so toMap() and operator== see the text as given: two
    // filters with the same unrecognised text compare equal though both are Unknown.
    m_comparator = comparators.value(comparator, Comparator::Unknown);
    if (m_comparator == Comparator::Match || m_comparator == Comparator::NoMatch) {
        // The pattern is the value's text form; other comparators leave m_expression empty and
        // never consult it.
        m_expression.setPattern(value.toString());
        m_expression.optimize();
    }
}

QVariantMap NotificationFilter::toMap() const
{
    return { { PropertyKey, m_property.name() }, { ComparatorKey, m_comparatorText }, { ValueKey, m_value } };
}

bool NotificationFilter::accepts(const QuilletNotification *notification) const
{
    if (m_comparator == Comparator::Unknown)
        return true;
    return matches(m_property.read(notification));
}

// Qt 5's ordering of variants, which converts between compatible types before comparing, is the
// one filters are defined by; Qt 5.15 deprecates its operators.
QT_WARNING_PUSH
QT_WARNING_DISABLE_DEPRECATED
bool NotificationFilter::matches(const QVariant &notificationValue) const
{
    switch (m_comparator) {
    case Comparator::Equal:
        return notificationValue == m_value;
    case Comparator::NotEqual:
        return notificationValue != m_value;
    case Comparator::Greater:
        return notificationValue > m_value;
    case Comparator::GreaterOrEqual:
        return notificationValue >= m_value;
    case Comparator::Less:
        return notificationValue < m_value;
    case Comparator::LessOrEqual:
        return notificationValue <= m_value;
    case Comparator::Match:
    case Comparator::NoMatch: {
        // The variant is matched by its text form, so a number 42 is tested as "42"; an invalid
        // pattern counts as not found, so "match" rejects and "!match" accepts every value.
        const bool found = m_expression.isValid() && m_expression.match(notificationValue.toString()).hasMatch();
        return found == (m_comparator == Comparator::Match);
    }
    case Comparator::Unknown:
        break;
    }
    return true;
}
QT_WARNING_POP

bool NotificationFilter::operator==(const NotificationFilter &other) const
{
    return m_property.name() == other.m_property.name() && m_comparatorText == other.m_comparatorText
        && m_value == other.m_value;
}
