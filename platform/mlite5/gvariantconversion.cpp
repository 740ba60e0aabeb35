// GLib's headers go first: they use "signals" as a name, which Qt defines as a macro.
#include <glib.h>

#include "gvariantconversion.h"

#include <QStringList>

#include <algorithm>

namespace MLite {

namespace {

QString toQString(const gchar *text)
{
    return QString::fromUtf8(text);
}

// Chooses the Qt type from the exact array type: as gives a QStringList, a{sv} a QVariantMap and
// ay a QByteArray. Any other array gives a QVariantList of converted children, so an ai holding 1
// and 2 becomes QVariantList{1, 2}.
QVariant arrayToQVariant(GVariant *value)
{
    const GVariantType *type = g_variant_get_type(value);
    if (g_variant_type_equal(type, G_VARIANT_TYPE_STRING_ARRAY)) {
        QStringList list;
        GVariantIter iter;
        g_variant_iter_init(&iter, value);
        const gchar *item;
        // The "&s" format borrows a pointer into value's own data, so nothing is freed and each
        // item is copied out at once.
        while (g_variant_iter_next(&iter, "&s", &item))
            list.append(toQString(item));
        return list;
    }
    if (g_variant_type_equal(type, G_VARIANT_TYPE_VARDICT)) {
        QVariantMap map;
        GVariantIter iter;
        g_variant_iter_init(&iter, value);
        const gchar *key;
        GVariant *item;
        // In "{&sv}" the key is borrowed, but the unboxed inner value comes back as a new
        // reference, which is why item is unreffed after conversion.
        while (g_variant_iter_next(&iter, "{&sv}", &key, &item)) {
            map.insert(toQString(key), toQVariant(item));
            g_variant_unref(item);
        }
        return map;
    }
    if (g_variant_type_equal(type, G_VARIANT_TYPE_BYTESTRING)) {
        gsize size = 0;
        const void *data = g_variant_get_fixed_array(value, &size, 1);
        return QByteArray(static_cast<const char *>(data), int(size));
    }
    QVariantList list;
    const gsize count = g_variant_n_children(value);
    for (gsize i = 0; i < count; ++i) {
        GVariant *child = g_variant_get_child_value(value, i);
        list.append(toQVariant(child));
        g_variant_unref(child);
    }
    return list;
}

// Picks the element type from the items. A non-empty list of maps gives aa{sv} and a non-empty
// list of strings gives as. Anything else, including an empty list, gives av, so [1, "a"] becomes
// an av holding an int32 and a string.
GVariant *listToGVariant(const QVariantList &list)
{
    // Compares exact user types, so one QByteArray among strings sends the list down the av path.
    auto all = [&list](int type) {
        return std::all_of(list.cbegin(), list.cend(),
                           [type](const QVariant &v) { return v.userType() == type; });
    };
    if (!list.isEmpty() && all(QMetaType::QVariantMap)) {
        GVariantBuilder builder;
        g_variant_builder_init(&builder, G_VARIANT_TYPE("aa{sv}"));
        for (const QVariant &item : list) {
            GVariant *map = toGVariant(item);
            // A null child means some nested value cannot be stored; clearing the builder releases
            // the children added so far, and the failure propagates to the caller.
            if (!map) {
                g_variant_builder_clear(&builder);
                return nullptr;
            }
            g_variant_builder_add_value(&builder, map);
        }
        return g_variant_builder_end(&builder);
    }
    if (!list.isEmpty() && all(QMetaType::QString))
        return toGVariant(QVariant(QVariant(list).toStringList()));

    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("av"));
    for (const QVariant &item : list) {
        GVariant *child = toGVariant(item);
        if (!child) {
            g_variant_builder_clear(&builder);
            return nullptr;
        }
        g_variant_builder_add(&builder, "v", child);
    }
    return g_variant_builder_end(&builder);
}

} // namespace

QVariant toQVariant(GVariant *value)
{
    if (!value)
        return QVariant();

    switch (g_variant_classify(value)) {
    case G_VARIANT_CLASS_BOOLEAN:
        return bool(g_variant_get_boolean(value));
    // Byte, int16 and uint16 all fit in int, so a byte 200 gives int 200.
    case G_VARIANT_CLASS_BYTE:
        return int(g_variant_get_byte(value));
    case G_VARIANT_CLASS_INT16:
        return int(g_variant_get_int16(value));
    case G_VARIANT_CLASS_UINT16:
        return int(g_variant_get_uint16(value));
    case G_VARIANT_CLASS_INT32:
        return int(g_variant_get_int32(value));
    case G_VARIANT_CLASS_UINT32:
        // uint32 stays uint so 4000000000 does not wrap to a negative int.
        return uint(g_variant_get_uint32(value));
    case G_VARIANT_CLASS_INT64:
        return qlonglong(g_variant_get_int64(value));
    case G_VARIANT_CLASS_UINT64:
        return qulonglong(g_variant_get_uint64(value));
    case G_VARIANT_CLASS_DOUBLE:
        return g_variant_get_double(value);
    case G_VARIANT_CLASS_STRING:
    case G_VARIANT_CLASS_OBJECT_PATH:
    case G_VARIANT_CLASS_SIGNATURE:
        // Object paths and signatures come back as plain QString, and toGVariant writes strings as
        // s, so a round trip turns o or g into s.
        return toQString(g_variant_get_string(value, nullptr));
    case G_VARIANT_CLASS_VARIANT: {
        // A boxed value is unwrapped, so a v holding int32 5 gives QVariant(5); the inner
        // reference is owned and released after conversion.
        GVariant *inner = g_variant_get_variant(value);
        QVariant result = toQVariant(inner);
        g_variant_unref(inner);
        return result;
    }
    case G_VARIANT_CLASS_ARRAY:
        return arrayToQVariant(value);
    // Maybes, tuples, handles and dict entries give an invalid QVariant.
    default:
        return QVariant();
    }
}

// Each non-null result is a new floating reference, so a builder or g_variant_new call that
// receives it takes it over; a caller keeping it must sink it.
GVariant *toGVariant(const QVariant &value)
{
    switch (value.userType()) {
    case QMetaType::Bool:
        return g_variant_new_boolean(value.toBool());
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        // Every integer type narrower than 32 bits is widened to int32, so a UChar 255 is stored
        // as int32 255.
        return g_variant_new_int32(value.toInt());
    case QMetaType::UInt:
        return g_variant_new_uint32(value.toUInt());
    case QMetaType::Long:
    case QMetaType::LongLong:
        return g_variant_new_int64(value.toLongLong());
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return g_variant_new_uint64(value.toULongLong());
    case QMetaType::Float:
    case QMetaType::Double:
        return g_variant_new_double(value.toDouble());
    case QMetaType::QString:
    case QMetaType::QUrl:
        // A QUrl is stored as its string form and reads back as a QString, not a QUrl.
        return g_variant_new_string(value.toString().toUtf8().constData());
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        return g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, bytes.constData(), bytes.size(), 1);
    }
    case QMetaType::QStringList: {
        GVariantBuilder builder;
        g_variant_builder_init(&builder, G_VARIANT_TYPE_STRING_ARRAY);
        const QStringList list = value.toStringList();
        for (const QString &item : list)
            g_variant_builder_add(&builder, "s", item.toUtf8().constData());
        return g_variant_builder_end(&builder);
    }
    case QMetaType::QVariantMap: {
        GVariantBuilder builder;
        g_variant_builder_init(&builder, G_VARIANT_TYPE_VARDICT);
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            GVariant *item = toGVariant(it.value());
            if (!item) {
                g_variant_builder_clear(&builder);
                return nullptr;
            }
            g_variant_builder_add(&builder, "{sv}", it.key().toUtf8().constData(), item);
        }
        return g_variant_builder_end(&builder);
    }
    case QMetaType::QVariantList:
        return listToGVariant(value.toList());
    default:
        // An invalid QVariant also lands here, as do types such as QDateTime.
        return nullptr;
    }
}

} // namespace MLite
