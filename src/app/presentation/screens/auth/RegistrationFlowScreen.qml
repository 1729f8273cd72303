import QtQuick
import QtQuick.Controls.Basic
import Vintorra

// A new user's way in: the registration form, the e-mail verification, the wait for accepted
// invitations and the loading of the spaces; then the main screen.
Item {
    id: page
    property int pageId: 0

    RegistrationFlowScreenModel {
        id: flow
        objectName: "registrationFlow"
        pageId: page.pageId
        // The gate shows the main screen at once (the spaces are loaded) and brings the user back
        // to the welcome page on a later sign-out.
        onFinished: if (Navigator.isShown(page.pageId)) Navigator.replaceAll("AppInitializer")
    }

    Component.onCompleted: Qt.callLater(flow.checkInitialState)

    Loader {
        objectName: "flowStep"
        anchors.fill: parent
        sourceComponent: flow.step === "registration" ? registration
                       : flow.step === "emailVerification" ? verification
                       : loading
    }

    Component {
        id: registration
        RegisterScreen {
            pageId: page.pageId
            hasCompletion: true
            // Later: the step change replaces this form while its model is still answering.
            onRegistrationComplete: Qt.callLater(flow.registrationComplete)
        }
    }
    Component {
        id: verification
        EmailVerificationScreen {
            pageId: page.pageId
            allowSkip: true
            hasCompletion: true
            onVerificationComplete: Qt.callLater(flow.verificationCompleted)
        }
    }
    Component {
        id: loading
        LoadingScreen {
            objectName: "flowLoading"
            message: flow.loadingMessage
            error: flow.error
            canRetry: flow.error.length > 0
            onRetry: flow.retry()
        }
    }
}
