#pragma once
// How every control is named for the outside (screen readers and test
// drivers alike): the id as object name and accessible description
// ("idc_<id>"), the caption as accessible name, and a caption label tied
// to its control. Outside drivers rely on these names, so they are formed
// here and nowhere else.
#include <QLabel>
#include <QString>
#include <QWidget>

namespace zembra {

// "idc_<id>": the name a control with a numeric id is found by.
QString ControlIdName(int id);

// Object name and accessible description; the accessible name is the
// caller's (a caption set elsewhere, or the label beside it).
void Identify(QWidget* w, int id);

template <class W>
W* Tag(W* w, int id, const QString& name) {
  Identify(w, id);
  w->setAccessibleName(name);
  return w;
}

QLabel* Caption(const QString& text, QWidget* buddy, QWidget* parent);

}  // namespace zembra
