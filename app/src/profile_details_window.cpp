#include "profile_details_window.h"

#include "command_ids.h"
#include "interface_text.h"
#include "zelvano/core/profile_listing.h"
#include "zelvano/resources/listing_strings.h"
#include "zelvano/ui/localizer.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>

namespace zelvano::app {
namespace {

constexpr std::uint16_t kProfileLabel = 1005;
constexpr std::uint16_t kProfileList = 1006;
constexpr std::uint16_t kViewLabel = 1007;
constexpr std::uint16_t kViewList = 1008;
constexpr std::uint16_t kSeparator = 1004;
constexpr std::uint16_t kListing = 1009;
constexpr std::uint16_t kAllString = 62005;

} // namespace

ProfileDetailsWindow::ProfileDetailsWindow(const storage::PersistentState& state, QWidget* parent)
    : QDialog(parent), state_(state) {
    setModal(false);
    setSizeGripEnabled(true);
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(3, 3, 3, 3);
    auto* profileLabel = new QLabel(this);
    ui::SetControlId(profileLabel, kProfileLabel);
    profile_ = new QComboBox(this);
    ui::SetControlId(profile_, kProfileList);
    auto* viewLabel = new QLabel(this);
    ui::SetControlId(viewLabel, kViewLabel);
    view_ = new QComboBox(this);
    ui::SetControlId(view_, kViewList);
    auto* separator = new QFrame(this);
    ui::SetControlId(separator, kSeparator);
    separator->setFrameShape(QFrame::HLine);
    separator->setFrameShadow(QFrame::Sunken);
    listing_ = new QPlainTextEdit(this);
    ui::SetControlId(listing_, kListing);
    listing_->setReadOnly(true);
    listing_->setLineWrapMode(QPlainTextEdit::NoWrap);

    layout->addWidget(profileLabel, 0, 0);
    layout->addWidget(profile_, 0, 1);
    layout->addWidget(viewLabel, 1, 0);
    layout->addWidget(view_, 1, 1);
    layout->addWidget(separator, 2, 0, 1, 2);
    layout->addWidget(listing_, 3, 0, 1, 2);
    layout->setColumnStretch(1, 1);
    layout->setRowStretch(3, 1);

    const auto rebuild = [this] {
        if (!refilling_)
            BuildListing();
    };
    connect(profile_, &QComboBox::currentIndexChanged, this, rebuild);
    connect(view_, &QComboBox::currentIndexChanged, this, rebuild);

    const QFontMetrics metrics(font());
    resize(2 * 111 * metrics.averageCharWidth() / 4, 2 * 170 * metrics.height() / 8);
    Localize();
    listing_->setFocus();
}

void ProfileDetailsWindow::Localize() {
    refilling_ = true;
    ui::localizeWindow(this, ids::kProfileDetailsWindow, state_.interfaceLanguage);
    profile_->clear();
    for (const std::string& name : state_.storage.profileNames)
        profile_->addItem(ToQt(name));
    profile_->addItem(ToQt(MessageText(state_, kAllString, "All")));
    profile_->setCurrentIndex(0);
    view_->setCurrentIndex(0);
    refilling_ = false;
}

void ProfileDetailsWindow::SetListingFont(const QFont& font) {
    listing_->setFont(font);
}

void ProfileDetailsWindow::BuildListing() {
    const int profileIndex = std::max(0, profile_->currentIndex());
    const int viewIndex = std::clamp(view_->currentIndex(), 0, 3);
    const std::u16string text =
        BuildProfileListing(state_.profiles, state_.storage.profileNames, static_cast<std::size_t>(profileIndex),
                            static_cast<ListingView>(viewIndex), listingStringsFor(state_.interfaceLanguage));
    listing_->setPlainText(QString::fromStdU16String(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    built_ = true;
}

void ProfileDetailsWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!built_)
        BuildListing();
}

} // namespace zelvano::app
