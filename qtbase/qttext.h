// The one conversion of text between the program (code page 932) and Qt.
#pragma once
#include <QString>
#include <string>
#include <string_view>

QString QtTextFromCp932(std::string_view cp932);
std::string Cp932FromQtText(const QString& text);
