/*
 * Keeps a libphonenumber as-you-type formatter in step with the raw text. Appended characters are
 * fed one step at a time, while other edits and region changes clear or replace the formatter and
 * feed everything again. Only letters, digits and dialling symbols reach it, and non-ASCII digits
 * are passed as ASCII digits.
 */
#ifndef ASYOUTYPEFORMATTERWRAPPER_H
#define ASYOUTYPEFORMATTERWRAPPER_H

#include <QObject>

#include <memory>

namespace i18n { namespace phonenumbers { class AsYouTypeFormatter; } }

// Formats a telephone number while it is typed. Typing at the end feeds only the new
// characters to the formatter; any other edit feeds the whole text again.
class AsYouTypeFormatterWrapper : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString rawPhoneNumber READ rawPhoneNumber WRITE setRawPhoneNumber NOTIFY rawPhoneNumberChanged FINAL)
    Q_PROPERTY(QString regionCode READ regionCode WRITE setRegionCode NOTIFY regionCodeChanged FINAL)
    Q_PROPERTY(QString formattedNumber READ formattedNumber NOTIFY formattedNumberChanged FINAL)
    Q_PROPERTY(int lastPosition READ lastPosition NOTIFY formattedNumberChanged FINAL)

public:
    explicit AsYouTypeFormatterWrapper(QObject *parent = nullptr);
    ~AsYouTypeFormatterWrapper() override;

    QString rawPhoneNumber() const;
    // formattedNumberChanged, when due, is emitted before rawPhoneNumberChanged.
    void setRawPhoneNumber(const QString &number);

    QString regionCode() const;
    // A new region builds a new formatter and formats the current text again.
    void setRegionCode(const QString &regionCode);

    QString formattedNumber() const;
    // A cursor position in UTF-16 units within formattedNumber, converted from the formatter's
    // byte offset.
    int lastPosition() const;

signals:
    void rawPhoneNumberChanged();
    void regionCodeChanged();
    void formattedNumberChanged();

private:
    void restart(const QString &text);
    void feed(const QString &text, QString *formatted);
    void publish(const QString &formatted);

    QString m_rawPhoneNumber;
    QString m_regionCode;
    QString m_formattedNumber;
    int m_lastPosition = 0;
    std::unique_ptr<i18n::phonenumbers::AsYouTypeFormatter> m_formatter;
};

#endif
