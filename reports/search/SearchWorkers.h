// The threads of a running search.
//
// The controller runs CCatalogSearch::WorkerCount() workers at below-normal
// priority (unless the search keeps them at the caller's), waits for all of them, joins their hits in library order and
// tells the notifier that the search has ended. Each worker takes jobs until
// none is left, the stop flag is set or the hit limit is reached: it streams
// the job's content stream through a CSearchContentHandler and, for an
// entry's first part when archives are searched, every record of the
// entry's archive listings stream. A stream that does not parse to its end
// (or a continuation part that is missing, or a job that throws) loses only
// its own hits and is listed in the engine's unreadable streams (a small
// stream is parsed only when its bytes may hold the text, so damage in one
// that cannot match goes unseen, as it hides no hit). A copied content
// document is read by the quick reader (ContentDocumentScanner.h) and, when
// that leaves it, by the full parse from its start. A stream that the
// search's precheck (StreamPrecheck.h) found without the text is skipped
// unread: the controller waits for the precheck, does every job it ruled
// out, and starts workers only for the jobs left (no more than there are;
// the controller is one of them). Nothing here shows a message.
#pragma once

class CCatalogSearch;

void SearchControllerThread(CCatalogSearch* engine);
void SearchWorkerThread(CCatalogSearch* engine);
