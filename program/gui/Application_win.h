#pragma once

class Form;

// The application: one main form, and a loop that runs until the thread's quit message is taken.
// All of it runs on the one GUI thread.

// Makes `form` the main window: closing it ends the application. Starts a new run: the
// application is no longer terminated.
void SetMainForm(Form* form);
Form* MainForm();

// True once WM_QUIT has been taken from the thread's queue by any pump of this layer.
bool ApplicationTerminated();

// Takes one message waiting in the thread's queue, for any window of the thread, and handles it;
// false, without waiting, when the queue is empty. Key messages are translated (so that typing
// gives characters); Enter and then the navigation keys are first offered to the form
// (Form::OfferEnterKey, Form::OfferNavigationKey). Taking WM_QUIT marks the application
// terminated; it is not dispatched. Handlers run inside this call and may call it again.
bool ProcessOneMessage();

// ProcessOneMessage until the queue is empty; returns without waiting. A queue that is refilled
// as fast as it is emptied keeps it running: a loop with a time limit takes one message at a time.
void ProcessMessages();

// Shows the main form, then waits for messages and processes them until the application is
// terminated, and destroys the main form. Gives at once if there is no main form.
void RunApplication();
