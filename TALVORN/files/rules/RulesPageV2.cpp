/*
 * Lays the page out once in the constructor, then redraws the parts that depend on rule state
 * whenever the controller reports a change. Clicks run the other way: a button calls the
 * controller first and then opens the editor sheet, whose view works on the same controller and so
 * starts from the state that call left. The New Rule button and the idea cards live as long as the
 * page and are only enabled, disabled or hidden, while the watched-rule hero and the rule list are
 * thrown away and built again inside two fixed layout slots.
 */
#include "TALVORN/files/rules/RulesPageV2.h"

#include "TALVORN/files/rules/FileRulesView.h"
#include "TALVORN/files/studio/StudioLayouts.h"
#include "TALVORN/kit/DSCategory.h"
#include "TALVORN/kit/EqualGrid.h"
#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/SymbolTile.h"
#include "TALVORN/kit/V2Button.h"
#include "TALVORN/kit/V2Empty.h"
#include "TALVORN/kit/V2Hero.h"
#include "TALVORN/kit/V2Orb.h"
#include "TALVORN/kit/V3Card.h"
#include "TALVORN/kit/V3Idea.h"
#include "TALVORN/kit/V3List.h"
#include "TALVORN/kit/V3Row.h"
#include "TALVORN/kit/V3Section.h"
#include "TALVORN/kit/V3Steps.h"
#include "TALVORN/kit/V3Tips.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace talvorn::files {

namespace {

// Returned without a parent; the layout each caller adds it to takes it over.
KitText* explanation(const QString& text) {
    return new KitText(text, KitFont::make(12, QFont::Normal), KitSystemColors::secondaryLabel());
}

// Starts from newRule(), so whatever is not passed here keeps that rule's defaults. The source
// folder is not a parameter: an idea can't know it, and it is picked in the editor. Pass 0 or an
// empty string for a condition the idea doesn't use.
FileRule idea(const QString& name, const QString& contains, const QString& extensions, FileRuleKind kind, qint64 minimumKiB,
              qint64 olderThanDays, FileRuleAction action, const QString& addedTag) {
    FileRule rule = FileRule::newRule();
    rule.name = name;
    rule.nameContains = contains;
    rule.extensions = extensions;
    rule.kind = kind;
    rule.minimumKiB = minimumKiB;
    rule.olderThanDays = olderThanDays;
    rule.action = action;
    rule.addedTag = addedTag;
    return rule;
}

// The switch has no default, so a compiler that checks enum switches can point out an action added
// later. Such an action would get the plain folder symbol below.
QString actionSymbol(FileRuleAction action) {
    switch (action) {
    case FileRuleAction::copy:
        return QStringLiteral("doc.on.doc");
    case FileRuleAction::move:
        return QStringLiteral("doc.on.clipboard");
    case FileRuleAction::rename:
        return QStringLiteral("character.cursor.ibeam");
    case FileRuleAction::archive:
        return QStringLiteral("archivebox");
    case FileRuleAction::optimize:
        return QStringLiteral("photo");
    case FileRuleAction::tag:
        return QStringLiteral("bookmark");
    }
    return QStringLiteral("folder");
}

// The last part of the path: "/home/me/Downloads" gives "Downloads". No folder gives an empty
// string, so callers test for that case first and put their own words in its place.
QString folderName(const std::optional<ArchiveDestination>& folder) {
    return folder ? QFileInfo(folder->path).fileName() : QString();
}

} // namespace

// The ids are a contract with the constructor: "rules", "ideas", "how", "can" and "safe" must
// match the ids given to the V3Section widgets there. "manage" is the one entry with a false flag;
// it has no section in the content and shares its id with editorSheet() instead.
const QList<V3SectionItem>& RulesPageV2::sections() {
    static const QList<V3SectionItem> items{
        {QStringLiteral("rules"), QStringLiteral("Your rules"), QStringLiteral("folder.badge.gearshape"), true},
        {QStringLiteral("ideas"), QStringLiteral("Ideas"), QStringLiteral("lightbulb"), true},
        {QStringLiteral("how"), QStringLiteral("How it works"), QStringLiteral("questionmark.circle"), true},
        {QStringLiteral("can"), QStringLiteral("What a rule can do"), QStringLiteral("wand.and.rays"), true},
        {QStringLiteral("safe"), QStringLiteral("Safe by design"), QStringLiteral("lock.shield"), true},
        {QStringLiteral("manage"), QStringLiteral("New & edit"), QStringLiteral("square.and.pencil"), false},
    };
    return items;
}

// The id must stay equal to that of the "manage" entry in sections().
const PageSheet& RulesPageV2::editorSheet() {
    static const PageSheet sheet{QStringLiteral("manage"), QStringLiteral("File Rules"), false};
    return sheet;
}

const AdaptiveColor& RulesPageV2::accent() {
    return DSCategory(DSCategory::automation).tint();
}

// Positions matter here: each card remembers its index in this list, and useIdea() looks the rule
// up by it. In "Shrink big photos" the 2048 is minimumKiB, so 2048 KiB is the 2 MB of its text;
// the width of 2048 px named there isn't set by this list.
const QList<RulesPageV2::Idea>& RulesPageV2::ideas() {
    static const QList<Idea> list{
        {QStringLiteral("camera.viewfinder"), QStringLiteral("Desktop screenshots"),
         QStringLiteral("Moves screenshots into a folder of your choice."),
         idea(QStringLiteral("Desktop screenshots"), QStringLiteral("Screenshot"), {}, FileRuleKind::image, 0, 0,
              FileRuleAction::move, {})},
        {QStringLiteral("archivebox"), QStringLiteral("Zip old downloads"),
         QStringLiteral("Files older than 30 days go into one ZIP."),
         idea(QStringLiteral("Zip Old Downloads"), {}, {}, FileRuleKind::any, 0, 30, FileRuleAction::archive, {})},
        {QStringLiteral("arrow.down.doc"), QStringLiteral("Tidy installers"),
         QStringLiteral("AppImage, DEB and RPM files move to a folder of their own."),
         idea(QStringLiteral("Tidy Installers"), {}, QStringLiteral("appimage, deb, rpm"), FileRuleKind::any, 0, 0,
              FileRuleAction::move, {})},
        {QStringLiteral("photo"), QStringLiteral("Shrink big photos"),
         QStringLiteral("Photos over 2 MB get a smaller copy, 2048 px wide."),
         idea(QStringLiteral("Shrink Big Photos"), {}, {}, FileRuleKind::image, 2048, 0, FileRuleAction::optimize, {})},
        {QStringLiteral("doc.richtext"), QStringLiteral("Collect PDFs"), QStringLiteral("PDFs are copied into one folder."),
         idea(QStringLiteral("Collect PDFs"), {}, {}, FileRuleKind::pdf, 0, 0, FileRuleAction::copy, {})},
        {QStringLiteral("bookmark"), QStringLiteral("Tag invoices"),
         QStringLiteral("Files with \u201cinvoice\u201d in the name get a tag."),
         idea(QStringLiteral("Tag Invoices"), QStringLiteral("invoice"), {}, FileRuleKind::any, 0, 0, FileRuleAction::tag,
              QStringLiteral("Invoice"))},
    };
    return list;
}

// A rule without a source still gets a full line, for example "Choose a folder · " and the
// action's text, so an unfinished rule can be told apart in the list.
QString RulesPageV2::summaryLine(const FileRule& rule) {
    const QString from = rule.source ? QStringLiteral("From ") + folderName(rule.source) : QStringLiteral("Choose a folder");
    return from + QStringLiteral(" \u00B7 ") + fileRuleActionText(rule.action);
}

// m_dependencies is declared before m_controller in the header and must stay so: the reference is
// bound from that member during initialisation.
RulesPageV2::RulesPageV2(V3PageDestination destination, Dependencies dependencies, QWidget* parent)
    : QWidget(parent)
    , m_dependencies(std::move(dependencies))
    , m_controller(m_dependencies.controller) {
    setObjectName(QStringLiteral("rules-page"));
    auto* content = new QWidget;
    auto* column = flushColumn(content, V3Page::columnSpacing);
    column->addWidget(explanation(
        QStringLiteral("A rule tidies a folder for you: it finds files that match and moves, renames, zips or tags them.")));
    // Stays in the column even while nothing is watched. An empty layout holds the place, so
    // refresh() can put a hero in or take it out without touching the widgets around it.
    m_heroSlot = new QVBoxLayout;
    m_heroSlot->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_heroSlot);

    auto* listBody = new QWidget;
    // Holds one widget at a time, m_list, which refresh() replaces whole.
    m_listSlot = flushColumn(listBody, 8);
    m_newButton = new KitBorderedButton(QStringLiteral("+ New Rule"));
    // Without this a screen reader would be given the button's text with its plus sign.
    m_newButton->setAccessibleName(QStringLiteral("New Rule"));
    connect(m_newButton, &QAbstractButton::clicked, this, &RulesPageV2::newRule);
    column->addWidget(new V3Section(QStringLiteral("rules"), QStringLiteral("Your rules"), listBody, m_newButton));

    auto* ideasBody = new QWidget;
    auto* ideasColumn = flushColumn(ideasBody, 12);
    ideasColumn->addWidget(explanation(QStringLiteral("Pick one and the editor opens filled in. Choose the folders, try it, save.")));
    auto* grid = new QWidget;
    auto* gridLayout = new EqualGrid(190, 12, 3, grid);
    // The click handler captures the index, not the reference to the idea. ideas() is built once
    // and never changed, so the index stays good for as long as the card exists.
    for (int index = 0; index < ideas().size(); ++index) {
        const Idea& each = ideas()[index];
        auto* card = new V3Idea(each.symbol, each.title, each.text, accent(), QStringLiteral("Use"));
        connect(card, &QAbstractButton::clicked, this, [this, index] { useIdea(index); });
        gridLayout->addWidget(card);
        m_ideaCards.append(card);
    }
    ideasColumn->addWidget(grid);
    column->addWidget(new V3Section(QStringLiteral("ideas"), QStringLiteral("Start from an idea"), ideasBody));

    column->addWidget(new V3Section(
        QStringLiteral("how"), QStringLiteral("How it works"),
        V3Steps::make({{QStringLiteral("folder"), QStringLiteral("Pick a folder"), QStringLiteral("Desktop, Downloads or any folder.")},
                       {QStringLiteral("line.3.horizontal.decrease.circle"), QStringLiteral("Say which files"),
                        QStringLiteral("By name, kind, extension, size, age or tag.")},
                       {QStringLiteral("eye"), QStringLiteral("Try it"),
                        QStringLiteral("You see every matching file and what would happen. Nothing changes yet.")},
                       {QStringLiteral("play.circle"), QStringLiteral("Run or keep tidying"),
                        QStringLiteral("Run it once, or let it check the folder every 10 seconds.")}},
                      accent())));

    auto* tiles = new QWidget;
    auto* tileGrid = new EqualGrid(150, 12, 6, tiles);
    // Driven by the list of all actions, so an action added there gets a tile without a change
    // here; its symbol comes from actionSymbol().
    for (const FileRuleAction action : allFileRuleActions) {
        auto* tile = new QWidget;
        tile->setMinimumHeight(70);
        auto* stack = new QVBoxLayout(tile);
        stack->setSpacing(6);
        stack->setAlignment(Qt::AlignCenter);
        auto* symbol = new SymbolTile(actionSymbol(action), 17, accent(), QSizeF(24, 24));
        stack->addWidget(symbol, 0, Qt::AlignHCenter);
        auto* title = new KitText(fileRuleActionText(action), KitFont::make(12.5, QFont::DemiBold), KitSystemColors::label());
        stack->addWidget(title, 0, Qt::AlignHCenter);
        tileGrid->addWidget(tile);
    }
    column->addWidget(new V3Section(QStringLiteral("can"), QStringLiteral("What a rule can do"), tiles));
    column->addWidget(new V3Section(
        QStringLiteral("safe"), QStringLiteral("Safe by design"),
        V3Tips::make({{QStringLiteral("eye"), QStringLiteral("Every run starts with a preview you confirm.")},
                      {QStringLiteral("doc.on.doc"), QStringLiteral("Copy is the default. Originals stay where they are.")},
                      {QStringLiteral("hand.raised"), QStringLiteral("Up to 200 files and 512 MB per run, so nothing runs away.")},
                      {QStringLiteral("arrow.triangle.2.circlepath"),
                       QStringLiteral("Files already handled are remembered and skipped.")}},
                     accent())));

    V3Page::Inputs inputs;
    inputs.destination = std::move(destination);
    inputs.sections = sections();
    // The section item can be ignored because this page has a single sheet to open.
    inputs.openSheet = [this](const V3SectionItem&) { openEditor(); };
    inputs.content = content;
    // The editor is built when the page asks for the sheet's content, not together with this page.
    // m_view is a QPointer, so it falls back to null once that widget is destroyed, and
    // rulesView() can therefore answer null. The folder panel and the confirmations are left empty
    // in the view's dependencies.
    inputs.sheetContent = [this](const PageSheet&) -> QWidget* {
        m_view = new FileRulesView(FileRulesView::Dependencies{m_controller, m_dependencies.copyText});
        return m_view;
    };
    m_page = new V3Page(std::move(inputs), m_dependencies.defaults);
    auto* outer = flushColumn(this);
    outer->addWidget(m_page);

    // refresh() uses the buttons, the cards and both slots, so it may be connected and called only
    // after they exist. The direct call fills the slots for the first time, without waiting for
    // the controller to signal a change.
    connect(&m_controller, &FileRuleController::stateChanged, this, &RulesPageV2::refresh);
    refresh();
}

void RulesPageV2::openEditor() {
    m_page->setSheet(editorSheet());
}

// The page opens the sheet whether or not the controller took the call; the editor shows its draft.
void RulesPageV2::newRule() {
    m_controller.startNewRule();
    openEditor();
}

void RulesPageV2::openRule(const QUuid& id) {
    m_controller.selectRule(id);
    openEditor();
}

// An index outside the list is ignored and the editor stays closed. With the six ideas above, 0 to
// 5 are valid.
void RulesPageV2::useIdea(int index) {
    if (index < 0 || index >= ideas().size())
        return;
    m_controller.startRuleFromTemplate(ideas()[index].rule);
    openEditor();
}

// False in a single case: the tool is on and the controller can't start a rule now.
bool RulesPageV2::offersNewRule() const {
    return !m_controller.isEnabled() || m_controller.canStartRule();
}

// The rule already in the draft stays on offer even while the controller refuses a switch to
// another one, so there is still a way back to the editor for it.
bool RulesPageV2::offersRule(const QUuid& id) const {
    return !m_controller.isEnabled() || m_controller.canChooseRule() || m_controller.draft().id == id;
}

// Builds from the controller's present state and compares nothing with what was shown before, so
// it can be called at any time after construction and more than once in a row.
void RulesPageV2::refresh() {
    m_newButton->setEnabled(offersNewRule());
    for (V3Idea* card : std::as_const(m_ideaCards))
        card->setEnabled(offersNewRule());
    const std::optional<FileRule>& watching = m_controller.watching();
    // This can run from within a click on a button inside the old hero or list, when the
    // controller signals during stopWatching() or selectRule(). deleteLater() keeps that button
    // alive until its click has returned, and hide() takes the old widget off the page in the
    // meantime.
    if (m_hero) {
        m_hero->hide();
        m_hero->deleteLater();
        // Needed because a new hero is made only while a rule is watched. Otherwise the next
        // refresh would use a pointer to a deleted widget. m_list needs no such line, being
        // assigned again on every pass.
        m_hero = nullptr;
    }
    if (watching) {
        auto* pause = new V2Button(QStringLiteral("Pause"), QStringLiteral("pause.fill"), V2Button::Role::normal,
                                   KitSystemColors::accent());
        connect(pause, &QAbstractButton::clicked, this, [this] { m_controller.stopWatching(); });
        // A watched rule without a source reads "checks its folder every 10 seconds" instead of
        // leaving a gap in the sentence.
        const QString folder = watching->source ? folderName(watching->source) : QStringLiteral("its folder");
        m_hero = new V2Hero(QStringLiteral("Tidying a folder"),
                            QStringLiteral("\u201c%1\u201d checks %2 every 10 seconds.").arg(watching->name, folder),
                            new V2Orb(QStringLiteral("folder.badge.gearshape"), true, accent()), {pause});
        m_heroSlot->addWidget(m_hero);
        m_hero->show();
    }

    if (m_list) {
        m_list->hide();
        m_list->deleteLater();
    }
    m_list = new QWidget;
    auto* column = flushColumn(m_list, 8);
    const QList<FileRule>& rules = m_controller.book().rules;
    // With no rules the empty state below brings its own New Rule button, so the one in the
    // section's header would be a second one for the same thing.
    m_newButton->setVisible(!rules.isEmpty());
    if (rules.isEmpty()) {
        auto* create = new V2Button(QStringLiteral("New Rule"), std::nullopt, V2Button::Role::primary,
                                    DSCategory(DSCategory::automation).solid());
        create->setEnabled(offersNewRule());
        connect(create, &QAbstractButton::clicked, this, &RulesPageV2::newRule);
        column->addWidget(new V2Empty(QStringLiteral("wand.and.rays"),
                                      QStringLiteral("No rules yet. Start from an idea below. You always see the files first."),
                                      create));
    } else {
        auto* list = new V3List;
        for (const FileRule& rule : rules) {
            // Compared by id, not by name, since two rules may carry the same name.
            const bool watched = watching && watching->id == rule.id;
            QPointer<RulesPageV2> self(this);
            const QUuid id = rule.id;
            // The row gets a function that makes its button, and that function may run after this
            // loop has ended. It therefore captures copies of the id and the watched flag; the
            // reference to the rule points into the controller's list, which may have changed by
            // then. The QPointer covers a page that is already gone.
            list->addRow(new V3Row(rule.name, summaryLine(rule),
                                   watched ? QStringLiteral("play.circle.fill") : QStringLiteral("folder"), accent(),
                                   std::nullopt, [self, watched, id](bool) -> QWidget* {
                                       if (!self)
                                           return nullptr;
                                       auto* button = new KitBorderedButton(watched ? QStringLiteral("Pause")
                                                                                    : QStringLiteral("Open"));
                                       // A watched rule's button is Pause and is enabled whatever
                                       // the draft is; the others follow offersRule() as it
                                       // answers when the button is made.
                                       button->setEnabled(watched || self->offersRule(id));
                                       QObject::connect(button, &QAbstractButton::clicked, self, [self, watched, id] {
                                           if (!self)
                                               return;
                                           if (watched)
                                               self->m_controller.stopWatching();
                                           else
                                               self->openRule(id);
                                       });
                                       return button;
                                   }));
        }
        column->addWidget(list);
    }
    // Part of m_list, below the rows or the empty state, so it vanishes with the next refresh once
    // the controller's message is empty.
    if (!m_controller.message().isEmpty()) {
        KitText* line = explanation(m_controller.message());
        line->setObjectName(QStringLiteral("rules-page-message"));
        column->addWidget(line);
    }
    m_listSlot->addWidget(m_list);
    m_list->show();
}

} // namespace talvorn::files
