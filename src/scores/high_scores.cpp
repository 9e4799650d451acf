#include "scores/high_scores.h"

#include "media/text.h"
#include "scores/high_score_table.h"
#include "system/journal.h"

void recordHighScore(HighScoreState& scores, const std::string& playerName, std::int32_t score,
                     const std::string& path, StoreFile store) {
    // A replay played back is not a game played: it writes no score.
    if (journalPlayingBack()) {
        scores.reloadHighScores = true;
        return;
    }
    std::string contents;
    // A read that broke off part way may have missed entries; rewriting from it would lose them.
    // The entry waits in this session instead, for the next game whose read works.
    if (readStoredFile(path, contents) == FileRead::failed) {
        scores.unsavedScores.push_back(UnsavedScore{playerName, score});
    } else {
        HighScoreTable table = parseHighScoreTable(contents);
        for (const UnsavedScore& unsaved : scores.unsavedScores) {
            insertHighScore(table, unsaved.name, unsaved.score);
        }
        scores.unsavedScores.clear();
        insertHighScore(table, playerName, score);
        scores.lastTable = formatHighScoreTable(table);
        store(path, scores.lastTable);
    }
    scores.reloadHighScores = true;
}

void loadHighScoreLines(HighScoreState& scores, const std::string& path) {
    std::string contents;
    switch (readStoredFile(path, contents)) {
    case FileRead::ok:
        scores.lastTable = contents;
        break;
    case FileRead::missing:
        scores.lastTable.clear();
        break;
    case FileRead::failed:
        contents = scores.lastTable;
        break;
    }
    if (!scores.unsavedScores.empty()) {
        HighScoreTable table = parseHighScoreTable(contents);
        for (const UnsavedScore& unsaved : scores.unsavedScores) {
            insertHighScore(table, unsaved.name, unsaved.score);
        }
        contents = formatHighScoreTable(table);
    }
    scores.highScoreLines = makeHighScoreLines(contents);
    scores.reloadHighScores = false;
}

void drawHighScoreScreen(HighScoreState& scores, const std::string& path) {
    if (scores.reloadHighScores) {
        loadHighScoreLines(scores, path);
    }
    if (scores.highScoreLines.empty()) {
        return;
    }
    // The first line is only its prefix when the file is empty or starts with a blank line.
    if (scores.highScoreLines.front() == "01 ") {
        drawText("NO HIGHSCORE DATA", -3.7f, 1.5f, 1.0f, 1.0f, 1.0f, 30);
        return;
    }
    for (std::size_t i = 0; i < scores.highScoreLines.size(); ++i) {
        drawText(scores.highScoreLines[i].c_str(), -3.7f, 1.5f - 0.7f * static_cast<float>(i), 1.0f,
                 1.0f, 1.0f, 30);
    }
}
