/*
 * Turns every group of every *.conf file in the layouts directory into a Layout row, sorted by
 * translated display name, and keeps each row's enabled flag in step with the enabled-layouts key.
 * setEnabled writes that key; any change to it comes back through countEnabledLayouts, which
 * refreshes the flags and the enabled count. A new active layout is added to the enabled list, and
 * disabling the active layout moves the active key elsewhere.
 */
#include "layoutmodel.h"

#include "layout.h"
#include "layoutfilereader.h"
#include "mgconfitem.h"
#include "quilletpaths.h"

#include <QCoreApplication>
#include <QDir>

#include <algorithm>

namespace {

const QString EnabledLayoutsKey = QStringLiteral("/velmora/text_input/enabled_layouts");
const QString ActiveLayoutKey = QStringLiteral("/velmora/text_input/active_layout");
const QString EmojiType = QStringLiteral("emojis");

} // namespace

LayoutModel::LayoutModel(QObject *parent)
    : LayoutModel(layoutsDirectory(), parent)
{
}

LayoutModel::LayoutModel(const QString &directory, QObject *parent)
    : QAbstractListModel(parent)
    , m_enabledLayouts(new MGConfItem(EnabledLayoutsKey, this))
    , m_activeLayout(new MGConfItem(ActiveLayoutKey, this))
{
    // Load order is files by name ignoring case, then each file's groups by group name; the
    // default list below follows it.
    load(directory);

    // Only an empty enabled list is replaced, and it is replaced with every loaded layout.
    if (m_enabledLayouts->value().toStringList().isEmpty()) {
        QStringList all;
        for (const Layout *layout : qAsConst(m_layouts))
            all.append(layout->layout());
        m_enabledLayouts->set(all);
    }

    // Rows are sorted after the default is written, by names translated for the current locale and
    // compared with locale rules, so getLayoutIndex and get use display order.
    std::stable_sort(m_layouts.begin(), m_layouts.end(), [](const Layout *a, const Layout *b) {
        const QString left = QCoreApplication::translate(nullptr, a->name().toUtf8().constData());
        const QString right = QCoreApplication::translate(nullptr, b->name().toUtf8().constData());
        return QString::localeAwareCompare(left, right) < 0;
    });

    // countEnabledLayouts is connected first, so receivers of enabledLayoutsChanged see flags that
    // are already refreshed.
    connect(m_enabledLayouts, &MGConfItem::valueChanged, this, &LayoutModel::countEnabledLayouts);
    connect(m_enabledLayouts, &MGConfItem::valueChanged, this, &LayoutModel::enabledLayoutsChanged);
    connect(m_activeLayout, &MGConfItem::valueChanged, this, &LayoutModel::activeLayoutChanged);

    // Applies the stored list once, since the key may already hold layouts.
    countEnabledLayouts();
}

LayoutModel::~LayoutModel() = default;

QString LayoutModel::layoutsDirectory()
{
    return Quillet::dataPath(QStringLiteral("maliit/plugins/com/korvo/layouts"));
}

void LayoutModel::load(const QString &directory)
{
    const QDir dir(directory);
    const QStringList files = dir.entryList({QStringLiteral("*.conf")}, QDir::Files | QDir::Readable,
                                            QDir::Name | QDir::IgnoreCase);
    for (const QString &file : files) {
        const auto groups = LayoutFileReader::read(dir.filePath(file));
        for (const auto &group : groups) {
            m_layouts.append(new Layout(group.name,
                                        group.value(QStringLiteral("name"), QStringLiteral("unknown_name")),
                                        group.value(QStringLiteral("languageCode"), QStringLiteral("unknown_code")),
                                        group.value(QStringLiteral("handler"), QString()),
                                        group.value(QStringLiteral("settings"), QString()),
                                        group.value(QStringLiteral("type"), QString()),
                                        this));
        }
    }
}

int LayoutModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_layouts.size();
}

QVariant LayoutModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.parent().isValid() || index.row() >= m_layouts.size())
        return QVariant();
    const Layout *layout = m_layouts.at(index.row());
    switch (role) {
    case NameRole:
        return layout->name();
    case LanguageCodeRole:
        return layout->languageCode();
    case EnabledRole:
        return layout->enabled();
    case HandlerRole:
        return layout->handler();
    case SettingsRole:
        return layout->settings();
    case TypeRole:
        return layout->type();
    default:
        return QVariant();
    }
}

QHash<int, QByteArray> LayoutModel::roleNames() const
{
    return {
        {NameRole, "name"},
        {LanguageCodeRole, "languageCode"},
        {EnabledRole, "enabled"},
        {HandlerRole, "handler"},
        {SettingsRole, "settings"},
        {TypeRole, "type"},
    };
}

int LayoutModel::getLayoutIndex(const QString &filename) const
{
    for (int row = 0; row < m_layouts.size(); ++row) {
        if (m_layouts.at(row)->layout() == filename)
            return row;
    }
    return -1;
}

QObject *LayoutModel::get(int index) const
{
    if (index < 0 || index >= m_layouts.size())
        return nullptr;
    return m_layouts.at(index);
}

void LayoutModel::setEnabled(int index, bool enabled)
{
    if (index < 0 || index >= m_layouts.size())
        return;
    Layout *layout = m_layouts.at(index);
    // A bad index or an unchanged flag stops here, so no row is announced and the key is not
    // rewritten.
    if (!layout->setEnabled(enabled))
        return;
    announceEnabled(index);

    // If valueChanged follows this write, countEnabledLayouts finds this row's flag already set
    // and updates only the count.
    QStringList list = m_enabledLayouts->value().toStringList();
    if (enabled) {
        if (list.contains(layout->layout()))
            return;
        list.append(layout->layout());
        m_enabledLayouts->set(list);
        return;
    }
    list.removeAll(layout->layout());
    m_enabledLayouts->set(list);
    // Disabling the active layout hands the active key to the first remaining enabled layout that
    // is not an emoji layout.
    if (m_activeLayout->value().toString() == layout->layout())
        enableFirst();
}

void LayoutModel::enableFirst()
{
    // Walks rows in display order; with no enabled non-emoji layout, the active key is left as it
    // is.
    for (const Layout *layout : qAsConst(m_layouts)) {
        if (layout->enabled() && layout->type() != EmojiType) {
            m_activeLayout->set(layout->layout());
            return;
        }
    }
}

void LayoutModel::countEnabledLayouts()
{
    const QStringList list = m_enabledLayouts->value().toStringList();
    int count = 0;
    for (int row = 0; row < m_layouts.size(); ++row) {
        Layout *layout = m_layouts.at(row);
        // A row is enabled only if its name is in the list. Example: list [a, x] with rows a and b
        // gives a enabled, b disabled, count 1.
        const bool enabled = list.contains(layout->layout());
        if (layout->setEnabled(enabled))
            announceEnabled(row);
        if (enabled)
            ++count;
    }
    if (count == m_enabledCount)
        return;
    m_enabledCount = count;
    emit enabledCountChanged();
}

void LayoutModel::activeLayoutChanged()
{
    // Keeps the active layout in the enabled list by appending it at the end when it is absent.
    QStringList list = m_enabledLayouts->value().toStringList();
    const QString active = m_activeLayout->value().toString();
    if (list.contains(active))
        return;
    list.append(active);
    m_enabledLayouts->set(list);
}

void LayoutModel::announceEnabled(int row)
{
    // Only the enabled role is announced, so views refresh just that role of the row.
    const QModelIndex changed = index(row, 0);
    emit dataChanged(changed, changed, {EnabledRole});
}
