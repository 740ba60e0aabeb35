// The cover-action window property of an application's surface, as the cover action model reads
// it, with a model tester attached that aborts on any inconsistency.

#include "coveractionmodel.h"
#include "fuzzenvironment.h"
#include "quilletcompositorwindow.h"
#include "quillettesting.h"

#include <QAbstractItemModelTester>
#include <QScopeGuard>

#include <cstddef>
#include <cstdint>

namespace {

// Created once with a fixed process id and shared by all inputs; each input only replaces its
// cover-action property.
QuilletCompositorWindow *window = nullptr;
// Bound to the window once, in LLVMFuzzerInitialize; each input then only calls update().
CoverActionModel *model = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzEnvironment::setUp(FuzzEnvironment::Gui);
    QuilletTesting::WindowSpec description;
    description.processId = 4242;
    window = QuilletTesting::addWindow(description);
    model = new CoverActionModel;
    // The tester is parented to the model and checks every change signal, including those update()
    // emits. In Fatal mode it aborts the process on the first violation.
    new QAbstractItemModelTester(model, QAbstractItemModelTester::FailureReportingMode::Fatal, model);
    model->setWindow(window->windowId());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto settle = qScopeGuard(&FuzzEnvironment::settle);
    // Invalid UTF-8 is replaced, not rejected, so every input reaches the model as some string.
    const QString value = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));
    QuilletTesting::setWindowProperty(window, QStringLiteral("_APP_COVER_ACTION"), value);
    model->update();
    // The row count can change from one input to the next. Each row's roles are read only to
    // exercise data(), and the results are discarded.
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row);
        model->data(index, CoverActionModel::IconSourceRole);
        model->data(index, CoverActionModel::IdRole);
    }
    model->background();
    return 0;
}
