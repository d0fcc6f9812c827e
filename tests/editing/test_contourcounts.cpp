// The count fields of the contour tools: a count beyond what a door's contour
// can hold is refused with the field's bounds and the field shows its count
// again; the highest count is taken.
#include "ContourToolFixture.h"
#include "NullDialogs.h"

#include "editing/ContourCopyTools.h"
#include "editing/ContourDivideTools.h"
#include "editing/ContourSequenceTools.h"
#include "editing/ContourToolConsts.h"
#include "editing/VirtualKeys.h"

namespace {
// Types counts into the number fields of five contour tools and watches the message boxes and the
// field's value. The table pairs a command with a function that fetches its field, so one loop
// serves them all: select, start the tool, set a known 7, try two values that are too high, then
// the highest allowed. The tool is ended before the next one starts.
struct ContourCounts : ContourToolFixture
{
};
} // namespace

TEST_F(ContourCounts, CountsBeyondTheFieldsBoundsAreRefusedAndShownBack)
{
    using TField = IDynInteger *(*)(TBaseAction *);
    struct Case
    {
        const char *Command;
        // Casts the running action to a fixed tool class without a check, so it has to match
        // Command.
        TField Field;
        const char *Caption;
        int Least, Most;
    };
    const Case cases[] = {
        {"AddPolygon", [](TBaseAction *A) { return static_cast<TAddPolygonSubAction *>(A)->VertexCountField(); }, "N",
         3, MaxPolygonSides},
        {"CutElemNParts", [](TBaseAction *A) { return static_cast<TCutElemNPartsSubAction *>(A)->CountField(); },
         "Количество частей", 2, MaxDivideParts},
        {"CopyLine", [](TBaseAction *A) { return static_cast<TCopyAlongLine *>(A)->CountField(); }, "Число копий", 1,
         MaxContourCopies},
        {"CopyCircle", [](TBaseAction *A) { return static_cast<TCopyAlongCircle *>(A)->CountField(); },
         "Число копий", 1, MaxContourCopies},
        {"CopyGrid", [](TBaseAction *A) { return static_cast<TCopyAlongGrid *>(A)->CountXField(); },
         "Число копий по Х", 1, MaxContourCopies},
        {"CopyGrid", [](TBaseAction *A) { return static_cast<TCopyAlongGrid *>(A)->CountYField(); },
         "Число копий по Y", 1, MaxContourCopies},
    };
    Build([](T2DElemList &l) { l.AddLine(0, 0, 90, 0); });
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.Command) + " " + c.Caption);
        Ed()->SetElemSelected(Cont().Objects(0), true);   // what the copy tools copy
        TBaseAction *t = Ed()->RunCommand(QString::fromLatin1(c.Command));
        ASSERT_NE(t, nullptr);
        auto *field = static_cast<TFakeDynInteger *>(c.Field(t));
        ASSERT_NE(field, nullptr);
        ASSERT_EQ(field->Caption(), QString::fromUtf8(c.Caption));
        TBoxRecorder boxes;
        // 7 lies within the bounds used here and is what the field has to show again after a
        // refusal.
        field->Type(QStringLiteral("7"));
        const QString message = QStringLiteral("Значение поля \"%1\" должно быть в интервале от %2 до %3.")
                                    .arg(QString::fromUtf8(c.Caption))
                                    .arg(c.Least)
                                    .arg(c.Most);
        // One far too large and one just past the bound; each has to raise a single message and
        // leave 7 in place.
        for (const int typed : {1000000000, c.Most + 1}) {
            SCOPED_TRACE(typed);
            boxes.Texts.clear();
            field->Type(QString::number(typed));
            EXPECT_EQ(boxes.Texts, QStringList{message});
            EXPECT_EQ(field->Value(), 7);
        }
        boxes.Texts.clear();
        // The bound itself is included, so no message appears.
        field->Type(QString::number(c.Most));
        EXPECT_EQ(field->Value(), c.Most);
        EXPECT_TRUE(boxes.Texts.isEmpty());
        // Tool and selection are both dropped here, as the next row selects the line and starts
        // its own command.
        Drive.Key(VK_ESCAPE);
        Ed()->ClearSelection();
    }
}

