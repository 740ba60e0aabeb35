#ifndef LAYOUTMODEL_H
#define LAYOUTMODEL_H

#include <QAbstractListModel>
#include <QList>

class Layout;
class MGConfItem;

// The installed keyboard layouts with their enabled state, kept in step with the enabled-layouts
// key; the active layout is always kept among the enabled ones.
class LayoutModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ rowCount CONSTANT)
    Q_PROPERTY(int enabledCount READ enabledCount NOTIFY enabledCountChanged)

public:
    enum Roles {
        NameRole = Qt::UserRole + 1,
        LanguageCodeRole,
        EnabledRole,
        HandlerRole,
        SettingsRole,
        TypeRole
    };

    explicit LayoutModel(QObject *parent = nullptr);
    // Reads the layout files of `directory` instead of the installed ones.
    explicit LayoutModel(const QString &directory, QObject *parent = nullptr);
    ~LayoutModel() override;

    static QString layoutsDirectory();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int enabledCount() const { return m_enabledCount; }

    Q_INVOKABLE int getLayoutIndex(const QString &filename) const;
    Q_INVOKABLE QObject *get(int index) const;
    Q_INVOKABLE void setEnabled(int index, bool enabled);

    void enableFirst();

signals:
    void enabledCountChanged();
    void enabledLayoutsChanged();

private slots:
    void countEnabledLayouts();
    void activeLayoutChanged();

private:
    void load(const QString &directory);
    void announceEnabled(int row);

    QList<Layout *> m_layouts;
    MGConfItem *m_enabledLayouts;
    MGConfItem *m_activeLayout;
    int m_enabledCount = 0;
};

#endif
