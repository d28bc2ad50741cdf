import QtQuick
import QtWebEngine

// The web view of the in-app web page: navigations go through the host lock, and the page's start
// and finish drive the progress bar. A page that could not load has finished too: the engine shows
// its error page, and the bar must not wait over it for ever.
WebEngineView {
    id: webView
    objectName: "webView"
    property QtObject vm: null
    settings.javascriptEnabled: true
    url: vm ? vm.url : "about:blank"
    onNavigationRequested: function (request) {
        if (vm && !vm.acceptNavigation(request.url.toString()))
            request.reject()
    }
    onLoadingChanged: function (info) {
        if (!vm) return
        if (info.status === WebEngineView.LoadStartedStatus) vm.pageStarted(info.url.toString())
        else if (info.status === WebEngineView.LoadSucceededStatus
                 || info.status === WebEngineView.LoadFailedStatus) vm.pageFinished()
    }
}
