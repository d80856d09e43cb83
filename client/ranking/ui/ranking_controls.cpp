#include "client/ranking/ui/ranking_controls.h"

#include "client/ui/keyboard.h"
#include "client/ui/placement.h"

#include <QCheckBox>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

namespace ranking {

namespace {

using ui::add;
using ui::place;

QCheckBox* check_box(QWidget* page, const char* name, const char* text, const QRect& rect)
{
    return add<QCheckBox>(page, name, rect, QString::fromUtf8(text));
}

QTreeWidget* report_list(QWidget* page, const QStringList& titles, const QList<int>& widths)
{
    auto* list = new QTreeWidget(page);
    list->setColumnCount(static_cast<int>(titles.size()));
    list->setHeaderLabels(titles);
    for (int i = 0; i < widths.size(); ++i)
        list->setColumnWidth(i, widths[i]);
    list->setRootIsDecorated(false);
    list->setItemsExpandable(false);
    list->setUniformRowHeights(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->header()->setStretchLastSection(false);
    list->header()->setSectionsMovable(false);
    return list;
}

}  // namespace

RankingControls build_ranking_controls(QWidget* page)
{
    RankingControls c;
    // The frame first so that it lies behind the list it outlines; the list
    // itself comes last, so Tab reaches it after the controls that fill it.
    c.results_frame = add<QFrame>(page, "外形框3", {20, 215, 852, 227});
    c.results_frame->setFrameShape(QFrame::Box);

    c.keywords_label =
        add<QLabel>(page, "标签2", {197, 29, 121, 32}, QStringLiteral("要检索的关键词："));
    c.keywords =
        place(report_list(page, {QStringLiteral("选择"), QStringLiteral("关键词")}, {40, 240}),
              "超级列表框_要检索的关键字", {190, 70, 304, 120});
    c.keywords_label->setBuddy(c.keywords);
    // A list's name is its own: screen readers do not take the buddy's.
    c.keywords->setAccessibleName(QStringLiteral("要检索的关键词"));
    c.select_all_keywords = check_box(page, "选择框1", "全选", {192, 193, 80, 16});

    c.search_picture = add<QLabel>(page, "图片框1", {24, 49, 128, 128});
    c.search_picture->setAlignment(Qt::AlignCenter);

    c.engines_label =
        add<QLabel>(page, "透明标签1", {541, 57, 100, 32}, QStringLiteral("选择搜索引擎："));
    c.engines_label->setAttribute(Qt::WA_TranslucentBackground);

    // The text button is the state every other part reads (its caption);
    // it lies where the engine boxes are, so the picture button is the one
    // shown and both answer a click alike.
    c.search_button =
        add<QPushButton>(page, "按钮_检索", {523, 105, 80, 32}, QStringLiteral("立即检索"));
    c.search_button->setVisible(false);

    c.baidu = check_box(page, "选择框_百度", "百度", {539, 95, 48, 24});
    c.so360 = check_box(page, "选择框_360", "360", {621, 95, 48, 24});
    c.google = check_box(page, "选择框_谷歌", "谷歌", {687, 95, 48, 24});
    c.sogou = check_box(page, "选择框_搜狗", "搜狗", {539, 125, 48, 24});
    c.bing = check_box(page, "选择框_必应", "必应", {621, 125, 48, 24});
    c.select_all_engines = check_box(page, "选择框2", "全选", {688, 124, 48, 24});

    c.note =
        add<QLabel>(page, "标签1", {539, 156, 307, 45},
                    QStringLiteral("注 意：由于目前国内封锁谷歌的所有服务，暂时不支持谷\r\n\r\n"
                                   "歌查询，如有特殊需要请联系客服"));
    c.note->setWordWrap(true);

    c.search_picture_button = add<QPushButton>(page, "图形按钮_检索", {766, 48, 89, 31});
    ui::take_keyboard(c.search_picture_button, QStringLiteral("立即检索"));

    c.results =
        place(report_list(page,
                          {QStringLiteral("序号"), QStringLiteral("关键词"), QStringLiteral("百度"),
                           QStringLiteral("360"), QStringLiteral("谷歌"), QStringLiteral("搜狗"),
                           QStringLiteral("必应")},
                          {50, 200, 120, 120, 120, 120, 120}),
              "超级列表框_检索结果", {21, 217, 850, 224});
    c.results->setContextMenuPolicy(Qt::CustomContextMenu);
    c.results->setAccessibleName(QStringLiteral("检索结果"));
    return c;
}

}  // namespace ranking
