#pragma once

class Module1;

// A hold on the link (LinkBusy) that keeps the configuration screen's live readings off it. Holds
// are counted, so they may be given back in any order: a window that stays open holds the link from
// its load to its Exit, the screen's edits and procedures hold it around their own exchanges.
// LinkBusy stays raised while any hold is taken and is lowered when the last one is given back, so
// a window closed while another one waits neither lowers it under that one nor leaves it raised.
class LinkHold {
public:
    explicit LinkHold(Module1& module);
    ~LinkHold() { release(); }
    LinkHold(const LinkHold&) = delete;
    LinkHold& operator=(const LinkHold&) = delete;

    // Gives the hold back now rather than at the end of the scope; a second call does nothing.
    void release();
    bool held() const { return m_held; }

    // How many holds are taken on this module's link.
    static int Count(Module1& module);

private:
    Module1& m_module;
    bool m_held = true;
};
