// The font dialog of the font command: the faces whose characters fit the
// windows' grid of character cells, and their sizes. A face offered is one
// the windows can draw; there is no style to choose (the windows draw
// upright, normal weight).
#pragma once
#include <QDialog>
#include <QFont>
#include <QLabel>
#include <QListWidget>
#include <QStringList>

// The faces of the system that fit the grid (IsCellGridFont), without the
// symbol faces and the faces that only stand in for another.
QStringList CellGridFamilies();

class TFontDlg : public QDialog {
public:
    TFontDlg(const QFont& current, QWidget* parent);
    QListWidget* FaceList;
    QListWidget* SizeList;
    QLabel* Sample;

    // The face and size chosen, upright and of normal weight.
    QFont currentFont() const;
    void setCurrentFont(const QFont& font);
    QFont selectedFont() const { return currentFont(); }

protected:
    void showEvent(QShowEvent* e) override;

private:
    void ShowSample();
};
