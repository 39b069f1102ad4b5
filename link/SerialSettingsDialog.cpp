/*
 * Builds a modal dialog for picking a serial port and a baud rate, seeded from a
 * SerialSettingsModel. Both combo boxes are filled from the model and start at its current
 * indexes; later selections are passed back to the model through SelectPort and SelectBaud. Each
 * control is tagged with a ControlId and an accessible name. Ask runs the dialog modally and
 * returns its Choice only when the user accepts.
 */
#include "link/SerialSettingsDialog.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/ControlTags.h"

namespace zembra {
namespace {

// Tag takes a plain int, so the scoped ControlId is cast here for every tagged control.
void TagControl(QWidget* control, SerialSettingsDialog::ControlId id, const QString& accessibleName) {
  Tag(control, static_cast<int>(id), accessibleName);
}

}  // namespace

SerialSettingsDialog::SerialSettingsDialog(SerialSettingsModel model, QWidget* parent)
    : QDialog(parent), m_model(std::move(model)) {
  setWindowTitle(QStringLiteral("串口设置"));
  setObjectName(QStringLiteral("SerialSettingsDialog"));

  const QString portLabel = QStringLiteral("串口号");
  const QString baudLabel = QStringLiteral("波特率");

  m_portList = new QComboBox(this);
  m_portList->addItems(m_model.PortEntries());
  // The items must be added before the index is set, or the saved index would point past an empty
  // list.
  m_portList->setCurrentIndex(m_model.PortIndex());
  TagControl(m_portList, ControlId::PortList, portLabel);

  m_baudList = new QComboBox(this);
  m_baudList->addItems(SerialSettingsModel::BaudEntries());
  m_baudList->setCurrentIndex(m_model.BaudIndex());
  TagControl(m_baudList, ControlId::BaudList, baudLabel);

  auto* okButton = new QPushButton(QStringLiteral("确 定"), this);
  TagControl(okButton, ControlId::Ok, okButton->text());
  // As the default button, OK is pressed by Enter from either combo box.
  okButton->setDefault(true);
  auto* cancelButton = new QPushButton(QStringLiteral("取 消"), this);
  TagControl(cancelButton, ControlId::Cancel, cancelButton->text());

  auto* fields = new QFormLayout;
  auto* portCaption = new QLabel(portLabel, this);
  portCaption->setBuddy(m_portList);
  fields->addRow(portCaption, m_portList);
  auto* baudCaption = new QLabel(baudLabel, this);
  baudCaption->setBuddy(m_baudList);
  fields->addRow(baudCaption, m_baudList);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(okButton);
  buttons->addWidget(cancelButton);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(fields);
  layout->addLayout(buttons);

  // These connections are made after the initial indexes are set, so filling the combo boxes does
  // not report a selection back to the model.
  connect(m_portList, &QComboBox::currentIndexChanged, this, [this](int index) { m_model.SelectPort(index); });
  connect(m_baudList, &QComboBox::currentIndexChanged, this, [this](int index) { m_model.SelectBaud(index); });
  connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

std::optional<SerialChoice> SerialSettingsDialog::Ask(const SerialChoice& saved, QWidget* parent) {
  SerialSettingsDialog dialog(SerialSettingsModel::ForThisMachine(saved), parent);
  // Cancel, or closing the window, also ends the dialog without Accepted, so both yield nullopt.
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.Choice();
}

}  // namespace zembra
