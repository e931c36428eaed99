// The form description of MainWindow: every field of every item, the
// well-formedness check, handler binding, and the live objects.
#include <QDir>
#include <QTest>

#include "app/event_handlers.h"
#include "app/launcher.h"
#include "shell_fixture.h"

// Checks the MainWindow form description: the template from MainFormTemplate field by field,
// handler binding by name, the well-formedness check against damaged copies, the look-ups, and how
// items follow their live widgets through the fixture. The template tests work on their own copies
// and leave the shell alone, and cleanup destroys windows after every test. The metatype
// declaration lets ItemKind serve as a data column and be compared by QTEST.
Q_DECLARE_METATYPE(ItemKind)

namespace {

// Gives the caption of any settings kind as one QString, so that one data column covers every
// control. It uses the kind's text member where there is one, else its title, which WindowSettings
// holds; a settings type with neither would not compile.
QString TextOf(const FormItem& item) {
  return std::visit(
      [](const auto& settings) -> QString {
        if constexpr (requires { settings.text; }) {
          return settings.text;
        } else {
          return settings.title;
        }
      },
      item.settings);
}

}  // namespace

class FormDescriptionTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    // Start elsewhere than in the folder that holds the test program.
    QVERIFY(QDir::setCurrent(QDir::rootPath()));
    // Only this call runs between the move to the root folder and the check in
    // set_up_enters_the_folder_of_the_program_file, the first test, so the folder that test finds
    // was entered here.
    InitWindowServices();
  }
  // Closes whatever a test loaded, so the next test starts with no window.
  void cleanup() { fixture::DestroyWindows(); }

  void set_up_enters_the_folder_of_the_program_file() {
    QCOMPARE(QDir::currentPath(), QCoreApplication::applicationDirPath());
  }

  void window_item_holds_its_place_and_settings() {
    const FormDescription description = MainFormTemplate();
    QCOMPARE(description.size(), size_t{1});
    // at() rather than [] makes a short item list fail the test instead of reading past the end.
    const FormItem& window = description[0].items.at(0);
    QCOMPARE(window.kind, ItemKind::kWindow);
    QCOMPARE(window.name, QString());
    QCOMPARE(window.number, 0x52010001u);
    QCOMPARE(QRect(window.left, window.top, window.width, window.height), QRect(50, 50, 553, 426));
    QCOMPARE(window.tag, QString());
    QVERIFY(window.visible);
    QVERIFY(!window.disabled);
    QCOMPARE(window.tab_order, 0);
    QVERIFY(window.event_bindings.empty());
    QVERIFY(window.live.isNull());
    const auto& settings = std::get<WindowSettings>(window.settings);
    QCOMPARE(settings.title, QStringLiteral("硬件速度测试 Zorvandi"));
    QVERIFY(settings.control_box);
    QVERIFY(!settings.minimise_box);
    QVERIFY(!settings.maximise_box);
    QVERIFY(settings.centred);
    QVERIFY(!settings.always_on_top);
    QVERIFY(settings.background_is_button_face);
    QVERIFY(settings.esc_closes);
    QVERIFY(!settings.enter_moves_focus);
    QVERIFY(settings.has_icon);
  }

  void control_items_hold_the_table_data() {
    QFETCH(int, index);
    const FormDescription description = MainFormTemplate();
    const FormItem& item = description[0].items.at(static_cast<size_t>(index));
    QTEST(item.kind, "kind");
    QTEST(item.name, "name");
    // QTEST fetches the column as the type of the value given and fails on a mismatch. Hence
    // uint{} for the number, a QRect for the place and TextOf's QString.
    QTEST(uint{item.number}, "number");
    QTEST(QRect(item.left, item.top, item.width, item.height), "place");
    QTEST(TextOf(item), "text");
    QTEST(item.disabled, "disabled");
    QTEST(item.tab_stop, "tab_stop");
    QCOMPARE(item.tag, QString());
    QVERIFY(item.visible);
    QCOMPARE(item.tab_order, 0);
    QCOMPARE(item.mouse_pointer, 0);
    QVERIFY(item.live.isNull());
  }
  void control_items_hold_the_table_data_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<ItemKind>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<uint>("number");
    QTest::addColumn<QRect>("place");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("disabled");
    QTest::addColumn<bool>("tab_stop");
    // The rows follow the template's item order, index 1 to 5. The label alone is no tab stop, and
    // only 硬盘测试选择框 starts disabled.
    QTest::newRow("标签1") << 1 << ItemKind::kLabel << "标签1" << 0x16010032u
                           << QRect(184, 16, 160, 24) << "测试前请尽量关闭所有程序。" << false
                           << false;
    QTest::newRow("编辑框1") << 2 << ItemKind::kEditBox << "编辑框1" << 0x16010006u
                             << QRect(112, 48, 328, 312) << "" << false << true;
    QTest::newRow("cpu测试选择框") << 3 << ItemKind::kCheckBox << "cpu测试选择框" << 0x16010005u
                                   << QRect(14, 56, 96, 24) << "CPU速度测试" << false << true;
    QTest::newRow("硬盘测试选择框") << 4 << ItemKind::kCheckBox << "硬盘测试选择框" << 0x16010004u
                                    << QRect(13, 93, 107, 24) << "硬盘速度测试" << true << true;
    QTest::newRow("按钮1") << 5 << ItemKind::kPushButton << "按钮1" << 0x16010002u
                           << QRect(464, 48, 56, 24) << "开始测试" << false << true;
  }

  void kind_settings_of_the_controls() {
    const FormDescription description = MainFormTemplate();
    const std::vector<FormItem>& items = description[0].items;
    // Six items in all: the window item and the five controls of the data rows.
    QCOMPARE(items.size(), size_t{6});

    const auto& label = std::get<LabelSettings>(items[1].settings);
    QVERIFY(!label.border);
    QVERIFY(label.filled_background);
    QVERIFY(!label.word_wrap);

    const auto& box = std::get<EditBoxSettings>(items[2].settings);
    QVERIFY(box.sunken_border);
    QVERIFY(box.multi_line);
    QVERIFY(box.enter_inserts_line_break);
    QVERIFY(!box.horizontal_scroll);
    QVERIFY(!box.scroll_bars);
    QVERIFY(!box.read_only);
    QVERIFY(box.hide_selection_without_focus);

    // Of the two check boxes, only cpu测试选择框 starts checked.
    QVERIFY(std::get<CheckBoxSettings>(items[3].settings).checked);
    QVERIFY(!std::get<CheckBoxSettings>(items[4].settings).checked);
    QVERIFY(!std::get<PushButtonSettings>(items[5].settings).is_default);
  }

  void only_the_start_button_click_is_bound() {
    // The template already carries each binding's event and handler name, and BindEventHandlers
    // fills in the routine. This check therefore covers both the stored names and the routine
    // found for them.
    FormDescription description = MainFormTemplate();
    BindEventHandlers(description);
    for (const FormItem& item : description[0].items) {
      if (item.number != form::按钮1) {
        QVERIFY2(item.event_bindings.empty(), qPrintable(item.name));
        continue;
      }
      QCOMPARE(item.event_bindings.size(), size_t{1});
      QCOMPARE(item.event_bindings[0].event, kClickEvent);
      QCOMPARE(item.event_bindings[0].handler, QStringLiteral("HandleStartClick"));
      QVERIFY(item.event_bindings[0].routine == &HandleStartClick);
    }
  }

  void a_handler_name_without_routine_is_bound_to_none() {
    FormDescription description = MainFormTemplate();
    // Renamed before binding; the binding stays in place with a null routine, and the call still
    // returns.
    description[0].items[5].event_bindings[0].handler = QStringLiteral("NoSuchRoutine");
    BindEventHandlers(description);
    QVERIFY(description[0].items[5].event_bindings[0].routine == nullptr);
  }

  void well_formedness() {
    QFETCH(int, damage);
    FormDescription description = MainFormTemplate();
    std::vector<FormItem>& items = description[0].items;
    // Each case spoils one rule on a fresh copy. Case 1 gives the two check boxes one number, and
    // case 2 leaves CheckBoxSettings under a push-button kind.
    switch (damage) {
      case 0:
        break;
      case 1:  // two items with one number
        items[3].number = items[4].number;
        break;
      case 2:  // a control whose kind does not match its settings
        items[3].kind = ItemKind::kPushButton;
        break;
      case 3:  // the first item is no window
        items[0].kind = ItemKind::kLabel;
        items[0].settings = LabelSettings{};
        break;
      case 4:  // a window item among the controls
        items[2].kind = ItemKind::kWindow;
        items[2].settings = WindowSettings{};
        break;
      case 5:  // no window at all
        // Removes the window entry itself, not just its items.
        description.clear();
        break;
      case 6:  // a negative size
        items[1].width = -1;
        break;
    }
    QFETCH(bool, well_formed);
    QCOMPARE(IsWellFormed(description), well_formed);
  }
  void well_formedness_data() {
    QTest::addColumn<int>("damage");
    QTest::addColumn<bool>("well_formed");
    QTest::newRow("as stored") << 0 << true;
    QTest::newRow("number used twice") << 1 << false;
    QTest::newRow("kind differs from settings") << 2 << false;
    QTest::newRow("first item no window") << 3 << false;
    QTest::newRow("second window item") << 4 << false;
    QTest::newRow("empty description") << 5 << false;
    QTest::newRow("negative width") << 6 << false;
  }

  void look_ups_find_only_what_exists() {
    FormDescription description = MainFormTemplate();
    // Windows are found only by a window number and controls only by a control number. The window
    // item sits in items[0], yet FindControl does not return it.
    QVERIFY(FindWindow(description, form::MainWindow) == &description[0]);
    QVERIFY(FindWindow(description, form::按钮1) == nullptr);
    QVERIFY(FindControl(description[0], form::按钮1) == &description[0].items[5]);
    QVERIFY(FindControl(description[0], form::MainWindow) == nullptr);
    QVERIFY(FindControl(description[0], 0x16010099) == nullptr);
  }

  void items_point_at_live_objects_and_keep_their_flags_when_they_go() {
    QVERIFY(fixture::LoadFresh());
    for (const FormItem& item : FindWindow(Shell().form, form::MainWindow)->items) {
      QVERIFY2(!item.live.isNull(), qPrintable(item.name));
    }
    // live holds the same widget that the fixture finds for the button.
    QVERIFY(fixture::Item(form::按钮1).live == fixture::Control(form::按钮1));
    fixture::Window()->close();
    // After the close every live reads null, while the items keep their template flags: 硬盘测试选择框
    // stays disabled and visible, and 按钮1 stays enabled.
    for (const FormItem& item : FindWindow(Shell().form, form::MainWindow)->items) {
      QVERIFY2(item.live.isNull(), qPrintable(item.name));
    }
    QVERIFY(fixture::Item(form::硬盘测试选择框).disabled);
    QVERIFY(fixture::Item(form::硬盘测试选择框).visible);
    QVERIFY(!fixture::Item(form::按钮1).disabled);
  }
};

// Uses the full application form because the last test creates real widgets.
QTEST_MAIN(FormDescriptionTest)
#include "form_description_test.moc"
