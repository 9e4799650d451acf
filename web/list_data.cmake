# Writes DATA_DIR/files.txt: every file under DATA_DIR, one relative path a line, for the page.
file(GLOB_RECURSE files RELATIVE ${DATA_DIR} ${DATA_DIR}/*)
list(REMOVE_ITEM files files.txt)
list(SORT files)
list(JOIN files "\n" text)
file(WRITE ${DATA_DIR}/files.txt "${text}\n")
