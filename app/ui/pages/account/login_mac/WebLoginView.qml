import QtQuick
import QtWebEngine

// The web view of the web log-in page; every navigation is put to the view model first.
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
}
