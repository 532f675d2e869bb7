#pragma once
// The screen areas of a document: split panels separated by resize bars. Each panel record holds its place in
// percent of the splitter, its data containers in order, its four bars and its split id.
#include <QList>
#include <QRect>

#include <memory>
#include <vector>

class TDesignerFrame;
class TDesignerLabel;

struct SplitPanelInfo
{
    double PTop = 0;
    double PLeft = 0;
    double PWidth = 0;
    double PHeight = 0;
    QList<TDesignerFrame *> Frames;   // each one's SPLITID is SplitId, its SPLITORDER its place here from 1
    TDesignerLabel *TopBar = nullptr;
    TDesignerLabel *RightBar = nullptr;
    TDesignerLabel *LeftBar = nullptr;
    TDesignerLabel *BottomBar = nullptr;
    qint32 SplitId = 0;
    QRect Bounds;                     // in the splitter's pixels
};

class ScreenLayout
{
public:
    ScreenLayout();
    ~ScreenLayout();
    ScreenLayout(const ScreenLayout &) = delete;
    ScreenLayout &operator=(const ScreenLayout &) = delete;

    std::vector<std::unique_ptr<SplitPanelInfo>> Panels;   // in order
    std::vector<std::unique_ptr<TDesignerLabel>> Bars;
};
