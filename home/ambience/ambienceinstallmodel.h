#ifndef AMBIENCEINSTALLMODEL_H
#define AMBIENCEINSTALLMODEL_H

#include <QAbstractListModel>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QVector>

// The rows of a source list of installed ambiences, followed by a placeholder row for every
// ambience the application store is installing. A placeholder turns into the real row when the
// source gains the installed ambience.
//
// The store client announces installs on the session bus, from whatever name it has, on object
// "/StoreClient", interface "com.korvo.korvostore":
//   installingAmbience(s filePath, s displayName, s coverImage)
//   cancelledAmbience(s filePath)
// The cover image is a URL of any kind (file, qrc, image provider, network), read tolerantly.
class AmbienceInstallModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(QObject *source READ source WRITE setSource NOTIFY sourceChanged)

public:
    enum Role {
        InstallingRole = Qt::UserRole,
        CoverImageRole,
        HighlightBackgroundColorRole,
        HighlightDimmerColorRole
    };

    static QString storePath();
    static QString storeInterface();
    // Longer texts in a store signal are ignored.
    static constexpr int MaxTextLength = 4096;

    explicit AmbienceInstallModel(QObject *parent = nullptr);
    ~AmbienceInstallModel() override;

    QObject *source() const;
    void setSource(QObject *source);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex index(int row, int column = 0, const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void sourceChanged();
    void ambienceInstalling(const QString &displayName, const QString &coverImage);
    void ambienceInstalled(int index);
    void ambienceInstallationCanceled();

private slots:
    void _q_ambienceInstalling(const QString &filePath, const QString &displayName, const QString &coverImage);
    void _q_ambienceCanceled(const QString &filePath);

private:
    struct Install
    {
        QString filePath;
        QString displayName;
        QString coverImage;
    };

    void forgetSource();
    void readRoles();
    QModelIndex sourceIndex(int row) const;
    int pendingIndexOf(const QString &filePath) const;

    void sourceRowsInserted(const QModelIndex &parent, int first, int last);
    void sourceRowsAboutToBeRemoved(const QModelIndex &parent, int first, int last);
    void sourceRowsRemoved(const QModelIndex &parent, int first, int last);
    void sourceRowsAboutToBeMoved(const QModelIndex &parent, int first, int last, const QModelIndex &destination,
                                  int row);
    void sourceRowsMoved(const QModelIndex &parent);
    void sourceDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QVector<int> &roles);
    void sourceAboutToBeReset();
    void sourceReset();
    void sourceLayoutAboutToBeChanged();
    void sourceLayoutChanged();
    void sourceDestroyed();

    QPointer<QAbstractItemModel> m_source;
    QObject *m_sourceObject = nullptr; // only compared, never used: tells a new object from the old
    int m_count = 0;
    // Source rows inserted but not yet announced, while an insertion is being announced in parts.
    int m_hiddenFirst = 0;
    int m_hiddenCount = 0;
    bool m_removing = false;
    bool m_moving = false;
    QVector<Install> m_pending;
    int m_urlRole = -1; // -1: the source has no such role
    int m_displayNameRole = -1;
    int m_highlightColorRole = -1;
    QList<QPersistentModelIndex> m_layoutSource;
    QModelIndexList m_layoutOwn;
};

#endif
